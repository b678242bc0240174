#pragma once

// The one way state holders and shared helpers reach the screen. The widget layer implements it;
// tests implement it with a recorder that answers popups.

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

enum class CommonPopupType { info, confirm, duplicate, error };

// One popup button as a state holder describes it: pressing it closes the popup with `value`.
struct PopupButton {
    QString label;
    QString value;
    QString backgroundColor = QStringLiteral("#005A9E");
    bool autofocus = false;
    bool operator==(const PopupButton&) const = default;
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
    virtual bool isPopupOpen() const = 0;

    // Overlays are owned: each close removes the newest overlay and nothing else.
    virtual void showLoader() = 0;
    virtual void closeLoader() = 0;
    virtual bool isLoaderVisible() const = 0;
    virtual void showLinearIndicator(const QString& message) = 0;
    virtual void closeLinearIndicator() = 0;

    // Plays a sound resource such as "sounds/success.mp3"; never waits for it.
    virtual void playSound(const QString& path) = 0;

    virtual void navigate(const RouteRequest& request) = 0;
    virtual QString currentRoute() const = 0;
};
