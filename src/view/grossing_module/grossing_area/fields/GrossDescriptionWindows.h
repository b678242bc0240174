#pragma once

// The grossing form's gross-description editor (the textField kind): a plain text field, or the
// editor page in a web view when the description is HTML; the template button opens the picker.

#include "data/models/FormFieldSetting.h"
#include "view/grossing_module/grossing_area/fields/GrossDescriptionWebSurface.h"

#include <QPointer>
#include <QWidget>

class GrossDescriptionEditor;
class QFrame;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;

class GrossDescriptionWindows : public QWidget {
    Q_OBJECT
public:
    explicit GrossDescriptionWindows(FormFieldSetting setting, QWidget* parent = nullptr);
    ~GrossDescriptionWindows() override;

    GrossDescriptionEditor* editor() const { return m_editor; }
    // The HTML area, once made (null when its library could not load).
    QWidget* webArea() const { return m_webWidget; }
    // Opens the template picker (the header's button).
    void openTemplatePicker();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showMode();
    void renderBorder();
    void replacePlainText(const QString& text, bool keepCaret);
    QWidget* ensureWebArea();

    FormFieldSetting m_setting;
    GrossDescriptionEditor* m_editor = nullptr;
    QStackedWidget* m_areas = nullptr;
    QFrame* m_card = nullptr;
    QPlainTextEdit* m_plain = nullptr;
    QToolButton* m_templates = nullptr;
    GrossDescriptionWebSurface* m_web = nullptr;
    QPointer<QWidget> m_webWidget; // the same area as a widget: gone with it
    bool m_replacing = false;
};
