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
    static constexpr int kMinHeight = 120;
    static constexpr int kWindowReserve = 386; // the window's height the area leaves to the rest
    static constexpr int kWebHeight = 320;

    explicit GrossDescriptionWindows(FormFieldSetting setting, QWidget* parent = nullptr);
    ~GrossDescriptionWindows() override;

    GrossDescriptionEditor* editor() const { return m_editor; }
    // The HTML area, once made (null when its library could not load).
    QWidget* webArea() const { return m_webWidget; }
    // Opens the template picker (the header's button).
    void openTemplatePicker();
    // Whether the technician is typing in the description (plain field or page).
    bool hasTypingFocus() const;
    // The same for any editor inside `scope`: scans are not taken while one has the keys.
    static bool typingFocusWithin(const QWidget* scope);
    // The tallest the description's area may be: the window's height less what the rest needs.
    int maximumAreaHeight() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showMode();
    void renderBorder();
    void replacePlainText(const QString& text, bool keepCaret);
    QWidget* ensureWebArea();
    void applyHeightLimits();
    void pageFailed(const QString& code, const QString& message);

    FormFieldSetting m_setting;
    GrossDescriptionEditor* m_editor = nullptr;
    QStackedWidget* m_areas = nullptr;
    QFrame* m_card = nullptr;
    QColor m_border; // the card's border as last styled
    QPlainTextEdit* m_plain = nullptr;
    QToolButton* m_templates = nullptr;
    GrossDescriptionWebSurface* m_web = nullptr;
    QPointer<QWidget> m_webWidget; // the same area as a widget: gone with it
    bool m_replacing = false;
    bool m_failureShown = false;
    QPointer<QWidget> m_watchedWindow;
};
