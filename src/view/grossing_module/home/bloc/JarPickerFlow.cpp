/*
 * Holds the rules by which the picker shows and judges jars, and carries a chosen jar to the
 * grossing screen. The functions keep no state of their own: what they need arrives in Request and
 * Outlets. From the home a jar is simply pushed; from the grossing screen the open jar is saved
 * first, and only a successful save leads on to the message, the audit, the new screen and the
 * clearing of the old values. Jar and configuration travel as JSON route arguments, an absent
 * configuration as an empty string.
 */
#include "view/grossing_module/home/bloc/JarPickerFlow.h"

#include "data/SharedPref.h"
#include "data/repository/GrossingAreaRepo.h"
#include "utils/LoadingGuard.h"
#include "utils/Routes.h"
#include "utils/Utils.h"

namespace JarPickerFlow {

bool isCompleted(const JarDetailsModel& jar)
{
    return jar.specimenStatus.toLower() == QStringLiteral("grossing completed");
}

int initialHighlight(const QList<JarDetailsModel>& jars)
{
    // Completed, completed, open gives 2. An empty list gives 0 as well, so the caller must check
    // for jars before using the index.
    for (int i = 0; i < jars.size(); ++i)
        if (!isCompleted(jars.at(i)))
            return i;
    return 0;
}

QString tileText(const JarDetailsModel& jar)
{
    return jar.accessionNumber + QStringLiteral(" , ") + jar.sequenceLabel;
}

int tileWidth(const JarDetailsModel& jar)
{
    // The separator counts for 3 characters: an accession number of 12 and a label of 5 make 20
    // and a width of 250; one more character makes it 300.
    return tileText(jar).size() <= 20 ? 250 : 300;
}

bool showsNotInGrossingNote(const QList<JarDetailsModel>& jars)
{
    // Judged by the first jar alone. A status such as "diagnosis", at which the home still opens
    // jars, shows the note.
    return !jars.isEmpty() && jars.first().caseStatus.toLower() != QStringLiteral("grossing");
}

bool isAlreadyOpened(const std::optional<QString>& currentJarLabel, const JarDetailsModel& jar)
{
    if (!currentJarLabel)
        return false;
    // The two parts are joined without a separator: "X1A" matches accession number "X1" with label
    // "a".
    return currentJarLabel->trimmed().toLower() ==
           jar.accessionNumber.trimmed().toLower() + jar.sequenceLabel.trimmed().toLower();
}

Choice choose(const Request& request, const JarDetailsModel& jar, bool overrideAllowed)
{
    // Tested first, so an open jar that fails the previous-stage rule is reported as open rather
    // than offered for an override.
    if (isAlreadyOpened(request.currentJarLabel, jar))
        return Choice::alreadyOpened;
    if (!jar.isPreviousStateValidated)
        return overrideAllowed ? Choice::override : Choice::refused;
    return Choice::open;
}

std::optional<QString> savedMessage(const QString& answer, const GrossingDetailsSaveModel& payload)
{
    if (answer.isEmpty())
        return std::nullopt;
    // The site and accession number come from the payload, so the message names the jar just
    // saved, not the one chosen next.
    if (answer.compare(QStringLiteral("grossing completed"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Grossing completed for site ") + payload.info.sequenceLabel +
               QStringLiteral(" for ") + payload.accessionNumber;
    return QStringLiteral("Data saved and case moved to the ") + answer + QStringLiteral(" status");
}

RecordAuditEvent overrideAudit(const JarDetailsModel& jar, const QString& reason,
                               const QString& workStationId, const QString& previousState)
{
    RecordAuditEvent audit;
    audit.caseId = jar.caseId;
    audit.caseStatus = jar.caseStatus;
    audit.materialId = jar.specimenMaterialID;
    audit.materialType = QStringLiteral("Jar");
    audit.reason = reason;
    audit.actionDetails = reason + QStringLiteral(" , WorkStationId: ") + workStationId;
    audit.actionPerformed = QStringLiteral("Skipped Previous State Validation at Grossing (Jar ") +
                            jar.accessionNumber + QLatin1Char(' ') + jar.sequenceLabel + QLatin1Char(')');
    // A station configured with "null" or nothing records no previous state.
    audit.previousState = Utils::isValidString(previousState).value_or(QString());
    return audit;
}

void openFromHome(const JarDetailsModel& jar, const std::optional<AccountCaseTypeConfig>& config)
{
    Utils::setPopupOpen(false);
    Utils::navigatorKey().navigate(
        {Routes::grossing,
         RouteRequest::Mode::push,
         {{Routes::jarArg, jar.toJson()},
          {Routes::accountCaseTypeConfigArg, config ? config->toJson() : QString()}}});
}

// Request, jar, reason and outlets are taken by value so that they live in the coroutine frame
// across the save; the repository is a reference and must outlive it.
QCoro::Task<bool> openFromGrossingScreen(Request request, JarDetailsModel jar, std::optional<QString> reason,
                                         GrossingAreaRepo& repo, Outlets outlets)
{
    ScreenInterface& screen = Utils::navigatorKey();
    const QString workStationId = SharedPref::instance().getWorkStationId().value_or(QString());
    // Checked again whatever the caller did, and before the popup flag is cleared, so this exit
    // leaves that flag as it was.
    if (isAlreadyOpened(request.currentJarLabel, jar)) {
        screen.showSnackBar({kAlreadyOpened});
        co_return false;
    }
    Utils::setPopupOpen(false);
    if (!request.savePayload) {
        screen.showSnackBar({kSaveFailed});
        co_return false;
    }
    const GrossingDetailsSaveModel payload = *request.savePayload;
    // Another case's jar ends this case's grossing when the organisation finishes automatically.
    const bool moveToProcessing =
        outlets.autoFinishGrossing && payload.accessionNumber != jar.accessionNumber;
    // The screen beneath takes no press while its jar is saved: a Home then would save it again.
    LoadingGuard loading;
    const QString answer =
        co_await repo.saveGrossingAreaDetails(request.isFinish.value_or(false), payload, moveToProcessing);
    // Ended before the answer is judged, so the screen beneath takes presses again after a failed
    // save too.
    loading.done();
    if (answer == GrossingAreaRepo::kFailed) {
        screen.showSnackBar({kSaveFailed});
        co_return false;
    }
    // An empty answer shows no message but still counts as saved, and the chosen jar is opened.
    if (const std::optional<QString> message = savedMessage(answer, payload))
        screen.showSnackBar({*message});
    // The override is audited only once the open jar was saved.
    if (reason && !reason->isEmpty() && outlets.recordAudit)
        outlets.recordAudit(overrideAudit(jar, *reason, workStationId, outlets.previousState));
    // Replacing rather than pushing keeps the saved jar's screen from staying beneath the new one.
    screen.navigate({Routes::grossing,
                     RouteRequest::Mode::replace,
                     {{Routes::jarArg, jar.toJson()},
                      {Routes::accountCaseTypeConfigArg,
                       request.caseTypeConfig ? request.caseTypeConfig->toJson() : QString()}}});
    if (outlets.clearGrossing)
        outlets.clearGrossing();
    co_return true;
}

} // namespace JarPickerFlow
