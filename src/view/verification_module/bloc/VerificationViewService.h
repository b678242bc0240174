#pragma once

// The case screen's headless half: where a scanned or typed label goes, and the auto-save check
// that saves edited jars after a spell without activity.

#include "view/verification_module/bloc/VerificationAreaBlocEvents.h"
#include "view/verification_module/bloc/VerificationAreaBlocStates.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QTimer;
class VerificationAreaBloc;

namespace VerificationViewService {

inline const QString kAlreadyOpened = QStringLiteral("Scanned Case is already opened");
inline const QString kScanAnyMaterial = QStringLiteral("Please Scan Any Material.");

// A scanner code as the screen takes it: trimmed, ":" as ";" and "_" as "-"; none when blank.
std::optional<QString> normaliseScannerCode(const QString& code);

// Routes one label: the open case's own accession number (any letter case) is refused, a blank
// label asks for one, anything else goes to the work area's state holder as a jar scan. The
// caller clears its scan field in every outcome.
void verifyCassette(const QString& text, const VerificationAreaState& area, VerificationAreaBloc& bloc,
                    EventContext context);

} // namespace VerificationViewService

// The auto-save check of one case screen: a 1-second tick that saves edited jars once the
// configured interval has passed without activity. Never on the first tick after it starts,
// only while the screen is on top, never while a save of the case is out, never with the
// interval "null". Its ticks leave the inactivity clock alone: under a dialog and after a save
// they move only the check's own baseline.
class VerificationAutoSave : public QObject {
    Q_OBJECT
public:
    static inline const QString kOff = QStringLiteral("null");
    static constexpr int kDefaultSeconds = 15;

    // `isTopRoute` tells whether the screen has nothing over it.
    VerificationAutoSave(VerificationAreaBloc& area, std::function<bool()> isTopRoute, QObject* parent);

    // Reads the interval; starts the 1-second timer unless none is stored.
    QCoro::Task<> start();
    void stop();
    bool isRunning() const;

    // One tick; the timer runs it, tests call it with their own clock.
    QCoro::Task<> tick();

    // The interval in seconds a stored text gives: its whole number, else 15 ("null" too).
    static int intervalSeconds(const std::optional<QString>& text);

signals:
    void autoSaved();

private:
    VerificationAreaBloc& m_area;
    std::function<bool()> m_isTopRoute;
    QTimer* m_timer;
    bool m_armed = false;
    qint64 m_baseline = 0; // the check's own idle start, besides the last edit
    bool m_ticking = false;
};
