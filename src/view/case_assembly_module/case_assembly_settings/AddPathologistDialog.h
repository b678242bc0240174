#pragma once

// A pathologist's background and font colours: a preview chip, a background and a font panel of
// swatches (with a no-colour cell and a free picker), and "Add" / "Update", which hands "name",
// "backgroundColor" and "fontColor" ("#RRGGBB") to the caller. A colour equal to the other role's
// is not taken.

#include "utils/widgets/OverlayDialog.h"
#include "view/case_assembly_module/case_assembly_settings/bloc/PathologistColours.h"

#include <QColor>
#include <QVariantMap>
#include <functional>
#include <optional>

class ColorSelector;
class PreviewChip;

class AddPathologistDialog : public OverlayDialog {
    Q_OBJECT
public:
    // Editing with colours given starts from them; otherwise white background and black font.
    AddPathologistDialog(QWidget* window, const QString& name, bool isEdit, QString backgroundColor,
                         QString fontColor, std::function<void(QVariantMap)> onSaved);

    QString backgroundColor() const { return pathologistcolours::colourText(m_background); }
    QString fontColor() const { return pathologistcolours::colourText(m_font); }

protected:
    void dismissRequested() override;

private:
    void choose(pathologistcolours::Role role, std::optional<QRgb> colour);
    void openPicker(pathologistcolours::Role role);
    void save();

    QString m_name;
    QRgb m_background;
    QRgb m_font;
    std::function<void(QVariantMap)> m_onSaved;
    PreviewChip* m_preview = nullptr;
    ColorSelector* m_backgroundPanel = nullptr;
    ColorSelector* m_fontPanel = nullptr;
};
