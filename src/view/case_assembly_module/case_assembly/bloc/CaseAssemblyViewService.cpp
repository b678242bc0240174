/*
 * Turns the pane's loaded state into a validation request and into the small texts and flags the
 * screen shows. Finishing runs in one direction: fetch the user, refuse while an override is
 * pending, collect the slides to validate, then hand everything to the pane's bloc as an event.
 * The functions keep no state of their own; they work on the state passed in.
 */
#include "view/case_assembly_module/case_assembly/bloc/CaseAssemblyViewService.h"

#include "data/SessionManager.h"
#include "data/models/UserModel.h"
#include "utils/DisplayHelpers.h"
#include "utils/OneShot.h"
#include "utils/Utils.h"
#include "view/case_assembly_module/case_assembly_area/bloc/CaseAssemblyAreaBloc.h"

#include <QSet>

namespace CaseAssemblyViewService {

// `state` is a copy because a coroutine goes on after its caller has moved on, and the request
// describes the case as it was when Finish was pressed. `bloc` is only a reference, so it is put
// under a QPointer before the first co_await and reached through that afterwards.
QCoro::Task<> onFinishPressed(CaseAssemblyAreaBloc& bloc, CaseAssemblyAreaLoaded state,
                              QPointer<QObject> context, bool popAfterSave,
                              std::shared_ptr<OneShot> saveCompleter, QString scannedData)
{
    QPointer<CaseAssemblyAreaBloc> self(&bloc);
    const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
    // The bloc or the context may have been destroyed during the wait. Each early exit completes
    // the completer with false, or whoever waits for the save would get no answer from here.
    if (!user || !context || !self) {
        if (saveCompleter)
            saveCompleter->complete(false);
        co_return;
    }
    if (hasPendingOverride(state)) {
        Utils::loadAudio(Sounds::errorBuzz);
        Utils::showSnackBar(kValidationErrors);
        if (saveCompleter)
            saveCompleter->complete(false);
        co_return;
    }
    self->add(RunCaseValidationEvent{state.caseModel, buildValidationSlidePayload(state), user->userId,
                                     popAfterSave, scannedData, saveCompleter});
}

ValidationSlideInfoModal validationSlide(const Specimen& specimen, const CassetteInformation& cassette,
                                         const SlideInformation& slide)
{
    ValidationSlideInfoModal out;
    out.slideMaterialId = slide.slideMaterialId;
    out.cassetteMaterialId = cassette.cassetteMaterialId;
    out.specimenMaterialId = specimen.specimenMaterialId;
    out.specimenSequence = specimen.sequence;
    out.slideLabelId = slide.slideLabelId;
    out.caseProcedureId = slide.caseProcedureId;
    // The test name stands in when the procedure has no display name.
    out.slideStainName = slide.procedureDisplayName.isEmpty() ? slide.testName : slide.procedureDisplayName;
    out.isIsolated = slide.isIsolated;
    out.isDigital = slide.isDigitalSlide;
    return out;
}

QList<ValidationSlideInfoModal> buildValidationSlidePayload(const CaseAssemblyAreaLoaded& state)
{
    // Labels are gathered and looked up in lower case, so a finding for "AB12" also holds back a
    // slide labelled "ab12".
    QSet<QString> pending;
    for (const ValidationResultModal& finding : state.validationResults)
        if (caseassembly::hasPendingOverride(finding))
            pending.insert(finding.slideLabelId.toLower());
    QList<ValidationSlideInfoModal> out;
    for (const Specimen& specimen : state.caseModel.specimens)
        for (const CassetteInformation& cassette : specimen.cassetteInformation)
            for (const SlideInformation& slide : cassette.slidesInformation)
                if (slide.isNewlyVerified && !slide.isIgnored && !slide.isIsolated &&
                    !pending.contains(slide.slideLabelId.toLower()))
                    out.append(validationSlide(specimen, cassette, slide));
    return out;
}

bool canShowFinishButton(const CaseAssemblyAreaLoaded& state)
{
    // Ignored and isolated slides count here as well, unlike in the validation payload.
    for (const Specimen& specimen : state.caseModel.specimens)
        for (const CassetteInformation& cassette : specimen.cassetteInformation)
            for (const SlideInformation& slide : cassette.slidesInformation)
                if (slide.isNewlyVerified || slide.isDigitalChanged)
                    return true;
    return false;
}

bool hasPendingOverride(const CaseAssemblyAreaLoaded& state)
{
    for (const ValidationResultModal& finding : state.validationResults)
        if (caseassembly::hasPendingOverride(finding))
            return true;
    return false;
}

quint32 hexToColor(const QString& text)
{
    QString digits = text;
    digits.remove(QLatin1Char('#'));
    // Six digits carry no alpha, so an opaque one is put in front: "#1A2B3C" becomes "FF1A2B3C"
    // and then 0xFF1A2B3C. Eight digits keep their own alpha.
    if (digits.size() == 6)
        digits.prepend(QStringLiteral("FF"));
    bool ok = false;
    const quint64 value = digits.toULongLong(&ok, 16);
    // More than eight digits could exceed 32 bits and would be cut by the cast below. Empty text
    // fails the conversion and ends here too.
    if (!ok || digits.size() > 8)
        return 0xFF000000u;
    return quint32(value);
}

QString counterText(qsizetype count)
{
    return count > 100 ? QStringLiteral("99+") : QString::number(count);
}

QString badgeText(qint64 count)
{
    // Negative counts are treated like 0 and give no badge.
    if (count <= 0)
        return QString();
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

QString orNotAvailable(const QString& text)
{
    return Utils::isValidString(text).value_or(QStringLiteral("N/A"));
}

} // namespace CaseAssemblyViewService
