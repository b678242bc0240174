#pragma once

// The one way state holders and shared helpers reach the screen. The widget layer implements it;
// tests implement it with a recorder that answers popups.

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

enum class CommonPopupType { info, confirm, duplicate, error };

class SessionCountdown;

// The popup button's default colour, without the whole theme in every file that reaches this one.
namespace ThemeColor {
extern const QString brandBlue;
}

// One popup button as a state holder describes it: pressing it closes the popup with `value`,
// unless `keepOpen` is set; then the request's handle hears the press and the popup stays.
struct PopupButton {
    QString label;
    QString value;
    QString backgroundColor = ThemeColor::brandBlue;
    bool autofocus = false;
    bool keepOpen = false;
    bool operator==(const PopupButton&) const = default;
};

// Lets the opener of a popup hear presses of buttons that keep it open, and close the popup
// itself once it is done (for example after a dialog opened over it).
class PopupHandle : public QObject {
    Q_OBJECT
public:
    std::function<void(const QString& value)> onPress;

    void close() { requestClose(false, {}); }
    void closeWith(const QString& value) { requestClose(true, value); }
    bool isOpen() const { return m_open; }

    // Screen side: the popup is on screen from setOpen(true) until setOpen(false).
    void setOpen(bool open) { m_open = open; }
    void press(const QString& value)
    {
        if (onPress)
            onPress(value);
    }

signals:
    void closeRequested(bool hasValue, const QString& value);

private:
    void requestClose(bool hasValue, const QString& value)
    {
        if (m_open)
            emit closeRequested(hasValue, value);
    }
    bool m_open = false;
};

struct PopupRequest {
    QString message;
    CommonPopupType popupType = CommonPopupType::info;
    QList<PopupButton> actions;
    QString subText;
    std::optional<QString> title;
    bool showCloseIcon = false;
    bool clearPopupOpenOnClose = true;
    bool showReasonField = false;
    int reasonMaxLength = 500;
    std::optional<double> width;
    bool autoClose = false;
    int autoCloseSeconds = 3;
    std::shared_ptr<PopupHandle> handle; // needed only with keepOpen buttons or closing from outside
    bool operator==(const PopupRequest&) const = default;
};

// What a popup closed with: the pressed button's value, or nothing (close icon, Esc, countdown).
struct PopupAnswer {
    std::optional<QString> value;
    QString reason;
    bool is(const QString& v) const { return value && *value == v; }
};

enum class SnackBarClosedReason { hide, timeout, action, swipe, dismiss, remove };

struct SnackBarRequest {
    QString message;
    bool isButton = false;
    QString buttonName;
    std::optional<QString> linearProgressIndicatorColor;
    // Shown once the bar on show has gone, rather than in its place.
    bool queued = false;
    bool operator==(const SnackBarRequest&) const = default;
};

// A navigation request; routes are named, their arguments travel in `args`.
struct RouteRequest {
    enum class Mode { push, replace, replaceAll, pop };
    QString route;
    Mode mode = Mode::push;
    QVariantMap args;
    bool operator==(const RouteRequest&) const = default;
};

class ScreenInterface {
public:
    virtual ~ScreenInterface() = default;

    // Hides the snack bar on show and shows this one.
    virtual void showSnackBar(const SnackBarRequest& request) = 0;
    // As showSnackBar, and completes with how the bar went away.
    virtual QCoro::Task<SnackBarClosedReason> showSnackBarAndWait(SnackBarRequest request) = 0;

    virtual QCoro::Task<PopupAnswer> showPopup(PopupRequest request) = 0;
    // True while a scan-blocking dialog is open. Popups set it when they open and clear it when
    // they close (unless asked not to); other dialogs set and clear it themselves.
    virtual bool isPopupOpen() const = 0;
    virtual void setPopupOpen(bool open) = 0;

    // Overlays are owned: each close removes the newest overlay and nothing else.
    virtual void showLoader() = 0;
    virtual void closeLoader() = 0;
    virtual bool isLoaderVisible() const = 0;
    virtual void showLinearIndicator(const QString& message) = 0;
    virtual void closeLinearIndicator() = 0;

    // The session time-out countdown; the session watch owns and drives it, the screen shows it
    // until the countdown asks to close or goes away.
    virtual void showSessionCountdown(SessionCountdown& countdown) = 0;

    // The one "No internet connection!" sheet of the connectivity watch.
    virtual void showNoInternetSheet() = 0;
    virtual void closeNoInternetSheet() = 0;

    // Plays a sound resource such as "sounds/success.mp3"; never waits for it.
    virtual void playSound(const QString& path) = 0;

    virtual void navigate(const RouteRequest& request) = 0;
    virtual QString currentRoute() const = 0;

    // At sign-out and exit: what the screen holds of the session outside its routes (text this
    // application put on the clipboard) goes, so the next user cannot paste it.
    virtual void forgetSession() {}
};
