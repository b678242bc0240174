#pragma once

// The jar picker's rules and the road of a chosen jar: which tile is highlighted, whether a jar is
// the one already open, and opening the chosen jar from the home or from the grossing screen
// (saving the open jar first).

#include "data/models/AccountCaseTypeConfig.h"
#include "data/models/GrossingDetailsSaveModel.h"
#include "data/models/JarDetailsModel.h"
#include "view/login/bloc/LoginBlocEvents.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class GrossingAreaRepo;

namespace JarPickerFlow {

inline const QString kAlreadyOpened = QStringLiteral("Scanned Jar Is Already Opened");
inline const QString kSaveFailed = QStringLiteral("Failed to Save Data.");
inline const QString kNotInGrossingNote = QStringLiteral("Note: Case is not in Grossing stage.");

// What the picker was opened with.
struct Request {
    QList<JarDetailsModel> jars;
    bool fromGrossingScreen = false;
    std::optional<QString> currentJarLabel; // accession number followed by the sequence label
    std::optional<AccountCaseTypeConfig> caseTypeConfig;
    std::optional<GrossingDetailsSaveModel> savePayload;
    std::optional<bool> isFinish;
};

// The first jar whose grossing is not completed; the first when every jar is.
int initialHighlight(const QList<JarDetailsModel>& jars);
bool isCompleted(const JarDetailsModel& jar);
// The tile's text and width: 250 up to 20 characters, else 300.
QString tileText(const JarDetailsModel& jar);
int tileWidth(const JarDetailsModel& jar);
bool showsNotInGrossingNote(const QList<JarDetailsModel>& jars);
// The open jar's label compared with the jar's accession number and sequence label, each trimmed
// and ignoring case.
bool isAlreadyOpened(const std::optional<QString>& currentJarLabel, const JarDetailsModel& jar);

enum class Choice { alreadyOpened, override, open, refused };
Choice choose(const Request& request, const JarDetailsModel& jar, bool overrideAllowed);

// "Grossing completed for site …" or "Data saved and case moved to the … status"; nothing for an
// empty answer.
std::optional<QString> savedMessage(const QString& answer, const GrossingDetailsSaveModel& payload);

// The audit of an override chosen from the grossing screen, recorded once the save succeeded.
RecordAuditEvent overrideAudit(const JarDetailsModel& jar, const QString& reason,
                               const QString& workStationId, const QString& previousState);

// What opening a jar from the grossing screen needs of the rest of the application.
struct Outlets {
    std::function<void(RecordAuditEvent)> recordAudit;
    std::function<void()> clearGrossing; // ClearGrossingBlocValues
    bool autoFinishGrossing = false;
    QString previousState; // the grossing station's configured previous state, "" when none
};

// finishGrossingOrNavigate from the grossing screen: saves the open jar and, once that worked,
// records the override's audit and replaces the grossing screen with the chosen jar. True when
// the jar was opened.
QCoro::Task<bool> openFromGrossingScreen(Request request, JarDetailsModel jar, std::optional<QString> reason,
                                         GrossingAreaRepo& repo, Outlets outlets);

// From the home: pushes the grossing screen for the jar.
void openFromHome(const JarDetailsModel& jar, const std::optional<AccountCaseTypeConfig>& config);

} // namespace JarPickerFlow
