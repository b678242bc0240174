#pragma once

// Picks a pathologist's background and font colours from a palette, with a preview chip. Save
// hands "backgroundColor" and "fontColor" ("#RRGGBB", upper case) to the caller; the same colour
// for both is refused.

#include "utils/widgets/OverlayDialog.h"

#include <QVariantMap>
#include <functional>

class QLabel;
class QPushButton;

class AddPathologistDialog : public OverlayDialog {
    Q_OBJECT
public:
    static inline const QStringList kPalette{"#FFFFFF", "#000000", "#FFD09C", "#2962FF", "#D32F2F",
                                             "#388E3C", "#FBC02D", "#7B1FA2", "#00838F", "#5D4037"};

    // No colours given: a new entry, white background and black font at first.
    AddPathologistDialog(QWidget* window, const QString& name, bool isEdit, QString backgroundColor,
                         QString fontColor, std::function<void(QVariantMap)> onSaved);

    QString backgroundColor() const { return m_background; }
    QString fontColor() const { return m_font; }

private:
    void refresh();
    void save();

    QString m_background;
    QString m_font;
    std::function<void(QVariantMap)> m_onSaved;
    QLabel* m_preview = nullptr;
    QLabel* m_error = nullptr;
};
