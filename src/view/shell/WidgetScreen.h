#pragma once

#include "utils/ScreenInterface.h"

#include <QList>
#include <QPointer>
#include <memory>

class MainWindow;
class QObject;
class QWidget;
class SoundThread;

// The screen interface drawn with widgets over the main window.
class WidgetScreen : public ScreenInterface {
public:
    explicit WidgetScreen(MainWindow& window);
    ~WidgetScreen() override;

    void showSnackBar(const SnackBarRequest& request) override;
    QCoro::Task<SnackBarClosedReason> showSnackBarAndWait(SnackBarRequest request) override;
    QCoro::Task<PopupAnswer> showPopup(PopupRequest request) override;
    bool isPopupOpen() const override { return m_popupOpen; }
    void setPopupOpen(bool open) override { m_popupOpen = open; }
    void showLoader() override;
    void closeLoader() override;
    bool isLoaderVisible() const override;
    void showLinearIndicator(const QString& message) override;
    void closeLinearIndicator() override;
    void showSessionCountdown(SessionCountdown& countdown) override;
    void showNoInternetSheet() override;
    void closeNoInternetSheet() override;
    void playSound(const QString& path) override;
    void navigate(const RouteRequest& request) override;
    QString currentRoute() const override;
    void forgetSession() override;

    // Snack-bar width: 10 per character, at least 350, at most three quarters of the window.
    static int snackBarWidth(const QString& message, int windowWidth);
    // How long a snack bar stays (tests shorten it).
    static void setSnackBarDisplayMs(int ms);

    QWidget* currentSnackBar() const { return m_snackBar; }
    QWidget* noInternetSheet() const { return m_noInternetSheet; }
    // The parent of the sounds' players, on the sounds' own thread; null before the first sound.
    QObject* soundOwner() const;
    // Sounds asked for and not yet over (waiting for their frame, or playing).
    int soundsUnderWay() const;
    // Every sound asked for since this screen was made.
    quint64 soundsAsked() const { return m_soundsAsked; }

private:
    void placeSnackBar();
    void removeSnackBar(QWidget* bar);
    void routeChanged();
    void userPressed(QWidget* target);

    MainWindow& m_window;
    QList<QPointer<QWidget>> m_loaders;
    QPointer<QWidget> m_linearIndicator;
    QPointer<QWidget> m_snackBar;
    // Presses and keys the user gave, counted; the count when the bar on show came up.
    quint64 m_inputs = 0;
    quint64 m_inputsAtSnackBar = 0;
    bool m_snackBarCarried = false; // kept through a change of screen the user did not make
    // False once the screen is gone: a bar waiting its turn then shows nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    quint64 m_session = 0;              // grows at every sign-out: bars still waiting then are dropped
    quint64 m_snackBarReplacements = 0; // grows at every bar shown unqueued: waiting ones are dropped
    std::unique_ptr<QObject> m_inputWatch;
    QPointer<QWidget> m_noInternetSheet;
    bool m_popupOpen = false;
    std::unique_ptr<SoundThread> m_sounds;
    quint64 m_soundsAsked = 0;
};
