#include "view/grossing_module/grossing/bloc/GrossingStation.h"

#include "data/repository/GrossingAreaRepo.h"
#include "utils/Console.h"
#include "utils/LoadingGuard.h"
#include "utils/Utils.h"
#include "view/grossing_module/grossing/bloc/AudioNotesState.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaBloc.h"
#include "view/internal_doc_and_attach/bloc/PendingSupplementFile.h"
#include "view/qa_flags/bloc/QABloc.h"

GrossingPrintPathImpl::GrossingPrintPathImpl(GrossingBloc& grossing, GrossingAreaBloc& form,
                                             GrossingAreaRepo& repo)
    : m_grossing(&grossing), m_form(form), m_repo(repo)
{
}

std::optional<GrossingPrintPath::Jar> GrossingPrintPathImpl::openJar() const
{
    if (!m_grossing || !m_grossing->loaded())
        return std::nullopt;
    const SpecimenInfoModel& jar = m_grossing->loaded()->specimenInfo;
    return Jar{jar.delimiter, jar.siteName, jar.sequenceLabel};
}

QList<CaseMaterialInfoModel> GrossingPrintPathImpl::formCassettes() const
{
    const auto form = m_form.loadedState();
    if (form && !form->materialInfo.isEmpty())
        return form->materialInfo;
    // Until the form keeps its own list, the jar's cassettes are the form's.
    return m_grossing && m_grossing->loaded() ? m_grossing->loaded()->materialInfo
                                              : QList<CaseMaterialInfoModel>();
}

QCoro::Task<std::optional<GrossingDetailsSaveModel>> GrossingPrintPathImpl::saveGrossingDataPayload()
{
    if (!m_grossing || !m_grossing->loaded())
        co_return std::nullopt;
    const GrossingLoaded state = *m_grossing->loaded();
    co_return co_await m_form.saveGrossingDataPayload(state);
}

void GrossingPrintPathImpl::sendPrintDataForCassette(CassettePrintRequest request)
{
    detach(sendPrintData(std::move(request)), QStringLiteral("Error in the cassette print: "));
}

QCoro::Task<> GrossingPrintPathImpl::sendPrintData(CassettePrintRequest request)
{
    const QPointer<GrossingBloc> grossing = m_grossing;
    // Until the reload below shows its own: the screen takes no input while the form is saved,
    // since the form is marked saved afterwards.
    LoadingGuard loading;
    if (const auto form = m_form.loadedState(); form && form->isGrossingAreaEdited.value_or(false)) {
        const QString answer = co_await m_repo.saveGrossingAreaDetails(false, request.payload);
        // A failed save neither reloads nor prints: a reload would replace the unsaved cassettes.
        if (answer == GrossingAreaRepo::kFailed) {
            Utils::showSnackBar(QStringLiteral("Failed to Save Data"));
            co_return;
        }
        m_form.resetEditedVariables();
    }
    if (!grossing || !grossing->loaded())
        co_return;
    const GrossingLoaded& open = *grossing->loaded();
    GetGrossingDetails reload = GetGrossingDetails::forJar(open.jarDetails, false);
    reload.caseId =
        request.cassetteList.isEmpty() ? open.caseInformation.caseId : request.cassetteList.first().caseId;
    reload.labOrgId = open.caseInformation.labOrgId;
    reload.labAccountId = open.caseInformation.labAccountId;
    reload.sequence = open.specimenInfo.sequence;
    reload.caseType = open.caseInformation.caseType;
    reload.caseStatus = open.caseInformation.status;
    reload.isPrint = true;
    reload.sequenceLabel = request.sequenceLabel;
    reload.cassetteIndex = request.cassetteIndex;
    reload.cassettesToPrint = request.cassettesToPrint;
    reload.isfromPrintPopup = request.isfromPrintPopup;
    reload.materialInfo = request.cassetteList;
    reload.hooperList = request.hooperList;
    reload.onPrinted = m_form.cassetteCounterRefresh;
    grossing->add(reload);
}

namespace GrossingStation {

QCoro::Task<bool> saveDirty(GrossingBloc& grossing, GrossingAreaBloc& form, QABloc& qa, bool formEdited,
                            bool qaEdited, bool attachmentPending)
{
    const QPointer<QABloc> qaBloc(&qa);
    bool ok = true;
    if (formEdited && grossing.loaded()) {
        const GrossingLoaded state = *grossing.loaded();
        const std::optional<GrossingDetailsSaveModel> payload = co_await form.saveGrossingDataPayload(state);
        if (!payload) {
            ok = false;
        } else {
            form.resetEditedVariables();
            SaveGrossingDetailsEvent save;
            save.request = *payload;
            save.jar = state.jarDetails;
            const bool saved = co_await form.saveGrossingDetails(save);
            // A failed save leaves the form marked edited, so leaving asks again.
            if (!saved)
                form.grossAreaData(GrossAreaDataEvent{.isGrossingAreaEdited = true});
            ok = ok && saved;
        }
    }
    if (qaEdited && qaBloc)
        ok = (co_await qaBloc->save({})) && ok;
    if (attachmentPending)
        PendingSupplementFile::instance().discard();
    co_return ok;
}

QCoro::Task<bool> saveBeforeLeaving(GrossingBloc& grossing, GrossingAreaBloc& form, QABloc& qa,
                                    bool formEdited, bool qaEdited, bool attachmentPending)
{
    const QPointer<GrossingBloc> self(&grossing);
    const bool ok = co_await saveDirty(grossing, form, qa, formEdited, qaEdited, attachmentPending);
    if (!ok || !self)
        co_return false;
    AudioRecorder::closeOverlay();
    self->add(ClearGrossingBlocValues{});
    co_return true;
}

bool holdsEditedForm(const QPointer<GrossingBloc>& grossing, const GrossingAreaBloc& form)
{
    const auto state = form.loadedState();
    return grossing && grossing->loaded() && state && state->isGrossingAreaEdited.value_or(false);
}

QCoro::Task<> saveEditedForm(QPointer<GrossingBloc> grossing, GrossingAreaBloc& form, bool autoSave)
{
    if (!holdsEditedForm(grossing, form))
        co_return;
    const GrossingLoaded open = *grossing->loaded();
    const std::optional<GrossingDetailsSaveModel> payload = co_await form.saveGrossingDataPayload(open);
    if (!payload)
        co_return;
    SaveGrossingDetailsEvent save;
    save.request = *payload;
    save.isAutoSave = autoSave;
    save.jar = open.jarDetails;
    save.checkConnectivity = autoSave; // the session-timeout save goes out without the check
    co_await form.saveGrossingDetails(save);
}

} // namespace GrossingStation
