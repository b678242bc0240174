#pragma once

// What the verification work area's state holder is asked to do.

#include "data/models/VerificationModels.h"
#include "utils/Bloc.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

// The screen on which an event's messages show: the navigator's current screen, or a given one
// that may have gone away by the time the handler gets there.
class EventContext {
public:
    static EventContext navigator() { return EventContext(); }
    static EventContext of(QObject* screen)
    {
        EventContext c;
        c.m_screen = screen;
        c.m_hasScreen = true;
        return c;
    }
    // The navigator is always there; a given screen only while it lives.
    bool mounted() const { return !m_hasScreen || m_screen; }
    bool operator==(const EventContext& other) const
    {
        return m_hasScreen == other.m_hasScreen && m_screen == other.m_screen;
    }

private:
    QPointer<QObject> m_screen;
    bool m_hasScreen = false;
};

// A one-shot result: completed once, with true or false; later completions are ignored.
class SaveCompleter : public QObject {
    Q_OBJECT
public:
    void complete(bool ok)
    {
        if (m_done)
            return;
        m_done = true;
        m_value = ok;
        emit completed(ok);
    }
    bool isCompleted() const { return m_done; }
    bool value() const { return m_value; }
    QCoro::Task<bool> wait()
    {
        if (m_done)
            co_return m_value;
        const bool ok = co_await qCoro(this, &SaveCompleter::completed);
        co_return ok;
    }

signals:
    void completed(bool ok);

private:
    bool m_done = false;
    bool m_value = false;
};

struct GetJarDetailsEventVM {
    QString scanData;
    bool replaceRoute = false;      // the case screen replaces the current screen
    bool reload = false;            // reload the open case: from the initial state, opening nothing
    bool saveOpenCaseFirst = false; // save or finish the open case before loading another
    bool operator==(const GetJarDetailsEventVM&) const = default;
};

struct JarVerificationEvent {
    QString scanData;
    EventContext context;
    bool operator==(const JarVerificationEvent&) const = default;
};

struct OnSiteNotSubmittedEvent {
    bool siteNotSubmitted = false;
    bool operator==(const OnSiteNotSubmittedEvent&) const = default;
};

struct SaveVerificationAreaEvent {
    static inline const QString kSave = QStringLiteral("save");
    static inline const QString kFinish = QStringLiteral("finish");

    EventContext context;
    bool isAutoSave = false;
    QString from = kSave;
    bool popAfterSave = false; // close the case screen after a successful save
    QString nextScanData;      // "" for none: after a successful save the case screen opens for it
    std::shared_ptr<SaveCompleter> completer;
    // Sent by a load that saves the open case first: the load reports a failure and opens the
    // case screen itself, once.
    bool forLoad = false;
    bool operator==(const SaveVerificationAreaEvent&) const = default;
};

struct VerificationAreaDataEvent {
    std::optional<QList<VerificationJarInformation>> jars;
    std::optional<VerificationJarInformation> currentJar;
    std::optional<bool> isVerificationAreaEdited;
    int currentJarIndex = 0;
    std::optional<bool> scrollJarList;
    bool operator==(const VerificationAreaDataEvent&) const = default;
};

struct EmitPrintJarEvent {
    QList<VerificationJarInformation> printedJars;
    bool operator==(const EmitPrintJarEvent&) const = default;
};

using VerificationAreaEvent =
    std::variant<GetJarDetailsEventVM, JarVerificationEvent, OnSiteNotSubmittedEvent,
                 SaveVerificationAreaEvent, VerificationAreaDataEvent, EmitPrintJarEvent, ResetBloc>;
