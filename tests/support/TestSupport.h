#pragma once

// Shared test helpers: awaiting coroutines with a deadline, a screen that records what it was
// asked to show, and a fixture that serves the fake back end over TLS.

#include "FakeBackend.h"
#include "data/AppConfig.h"
#include "utils/ScreenInterface.h"
#include "utils/SessionCountdown.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <exception>
#include <memory>
#include <optional>

struct UserModel;

namespace test {

template <class T> struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool finished = false;
};
template <> struct Outcome<void> {
    std::exception_ptr error;
    bool finished = false;
};

// Runs the task to its end (or the deadline) on a local event loop; errors are captured,
// never lost (QCoro::waitFor never returns when a task throws).
template <class T> Outcome<T> await(QCoro::Task<T> task, int timeoutMs = 15000)
{
    auto outcome = std::make_shared<Outcome<T>>();
    auto loop = std::make_shared<QEventLoop>();
    [](QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out,
       std::shared_ptr<QEventLoop> loop) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(task);
            else
                out->value.emplace(co_await std::move(task));
        } catch (...) {
            out->error = std::current_exception();
        }
        out->finished = true;
        loop->quit();
    }(std::move(task), outcome, loop);
    if (!outcome->finished) {
        QTimer::singleShot(timeoutMs, loop.get(), [loop] { loop->quit(); });
        loop->exec();
    }
    return std::move(*outcome);
}

// The value of a task that must finish without an error.
template <class T> T result(QCoro::Task<T> task, int timeoutMs = 15000)
{
    Outcome<T> out = await(std::move(task), timeoutMs);
    if (out.error)
        std::rethrow_exception(out.error);
    if (!out.finished)
        throw std::runtime_error("task did not finish in time");
    if constexpr (!std::is_void_v<T>)
        return std::move(*out.value);
}

QString describe(std::exception_ptr error);

// The last element, or an empty one: for waits on a list that may still be empty.
template <class List> typename List::value_type lastOrEmpty(const List& list)
{
    return list.isEmpty() ? typename List::value_type{} : list.last();
}

// Processes events for a while (for fire-and-forget work that has no handle).
void settle(int ms = 50);
// The local ports of the open connections to a local port, from /proc.
QSet<int> connectionsTo(quint16 port);
// The same in any state: one the server closed stays until the client has closed its end too.
QSet<int> socketsTo(quint16 port);
// Waits until no request to the back end or the print gateway awaits its reply, and none is
// sent again by the event loop's next pass (a reply may resume work that sends the next one);
// false when requests are still under way at the deadline.
bool waitUntilNoRequests(int timeoutMs = 10000);

class MemoryStorage;

// Every preference removed; SharedPref reads the file afresh.
void clearPreferences();
// A workstation nobody has signed in to or set up: the session store wiped (its memory too) and
// every preference removed. Given a store in memory, that store is installed and emptied instead.
void resetToSignedOut(MemoryStorage* storage = nullptr);
// The same, then signed in to the fake back end's application as `user`.
void resetToSignedIn(MemoryStorage* storage, const UserModel& user);

// A screen that records what it is asked to show and answers popups from a queue.
class RecordingScreen : public ScreenInterface {
public:
    QList<SnackBarRequest> snackBars;
    QList<PopupRequest> popups;
    QList<QString> sounds;
    QList<RouteRequest> navigations;
    QStringList linearIndicators;
    int loadersShown = 0;
    int loadersClosed = 0;
    // Answers for the next popups, in order; an empty queue answers with nothing. An answer
    // naming a keepOpen button presses it and waits until the popup's handle closes it.
    QList<PopupAnswer> popupAnswers;
    SnackBarClosedReason snackBarReason = SnackBarClosedReason::timeout;

    QStringList snackBarMessages() const;

    void showSnackBar(const SnackBarRequest& request) override { snackBars.append(request); }
    QCoro::Task<SnackBarClosedReason> showSnackBarAndWait(SnackBarRequest request) override;
    QCoro::Task<PopupAnswer> showPopup(PopupRequest request) override;
    bool isPopupOpen() const override { return m_popupOpen; }
    void setPopupOpen(bool open) override { m_popupOpen = open; }
    void showLoader() override { ++loadersShown; }
    void closeLoader() override
    {
        if (loadersClosed < loadersShown)
            ++loadersClosed;
    }
    bool isLoaderVisible() const override { return loadersShown > loadersClosed; }
    void showLinearIndicator(const QString& message) override { linearIndicators.append(message); }
    void closeLinearIndicator() override { ++linearIndicatorsClosed; }
    int linearIndicatorsClosed = 0;
    // Countdowns shown, newest last; each counts as on screen until it asks to close.
    QList<QPointer<SessionCountdown>> countdowns;
    void showSessionCountdown(SessionCountdown& countdown) override;
    int noInternetSheetsShown = 0;
    int noInternetSheetsClosed = 0;
    bool isNoInternetSheetShown() const { return noInternetSheetsShown > noInternetSheetsClosed; }
    void showNoInternetSheet() override { ++noInternetSheetsShown; }
    void closeNoInternetSheet() override
    {
        if (isNoInternetSheetShown())
            ++noInternetSheetsClosed;
    }
    void playSound(const QString& path) override { sounds.append(path); }
    void navigate(const RouteRequest& request) override
    {
        navigations.append(request);
        if (request.mode != RouteRequest::Mode::pop)
            m_route = request.route;
    }
    QString currentRoute() const override { return m_route; }

private:
    bool m_popupOpen = false;
    QString m_route;
};

// Installs a RecordingScreen as the navigator for the lifetime of the guard.
class ScopedScreen {
public:
    ScopedScreen();
    ~ScopedScreen();
    RecordingScreen& operator*() { return m_screen; }
    RecordingScreen* operator->() { return &m_screen; }

private:
    RecordingScreen m_screen;
};

// A file of the checkout or of the build folder, found from the test executable's own folder.
QString sourcePath(const QString& relative);
QString buildPath(const QString& relative);

// Renames comment template `id` of `type` ("Microtomy Comments", …) in every organisation the
// fake back end answers for.
void renameCommentTemplate(fake::FakeBackend& backend, const QString& type, qint64 id, const QString& name);

// The fake back end on 127.0.0.1, a free port, with a settings object that points at it.
class FakeBackendFixture {
public:
    static inline const QString kApplicationId = QStringLiteral("7c1f3b2a-5d4e-4f60-9a8b-1c2d3e4f5a6b");
    static inline const QString kOtherApplicationId = QStringLiteral("2b8d9e0f-1a2b-4c3d-8e9f-0a1b2c3d4e5f");

    FakeBackendFixture();
    ~FakeBackendFixture();

    fake::FakeBackend& backend() { return *m_backend; }
    fake::FakeBackend* operator->() { return m_backend.get(); }
    const AppConfig& config() const { return m_config; }
    bool started() const { return m_started; }

    static QString certPath(const QString& name);
    // A second server, started, trusted through the same CA, without routes: where a redirect
    // would lead.
    static std::unique_ptr<fake::FakeBackend> anotherServer();
    // The sign-in settings pointing at the fake OAuth provider, with a free loopback port.
    static QJsonObject oauthSettings(const QString& baseUrl);

private:
    std::unique_ptr<fake::FakeBackend> m_backend;
    AppConfig m_config;
    bool m_started = false;
};

// For a test file that opened the splash, at its end: the application-wide timers it started (the
// session watch) stop, and a tick's session-store read still on its way ends before the process
// does (LeakSanitizer counts a coroutine still waiting at exit).
void endApplicationWideWork();

// Counts the paint events of the objects it is installed on: what a step repaints.
struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace test
