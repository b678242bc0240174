// GrossingView's bottom bar (its taps and the panel change they lead to) and the header's home
// and print presses.

#include "app/CorvaLog.h"
#include "data/SessionManager.h"
#include "utils/Async.h"
#include "utils/StandardDialogs.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "view/case_audit_details/bloc/CaseAuditDetailsBloc.h"
#include "view/case_information/bloc/CaseInformationBloc.h"
#include "view/grossing_module/grossing/GrossingView.h"
#include "view/grossing_module/grossing/audio/AudioRecorder.h"
#include "view/grossing_module/grossing/bloc/AudioNotesState.h"
#include "view/grossing_module/grossing/bloc/GrossingBloc.h"
#include "view/grossing_module/grossing/bloc/GrossingScreenRules.h"
#include "view/grossing_module/grossing/bloc/GrossingStation.h"
#include "view/grossing_module/grossing/bloc/GrossingViewRules.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaBloc.h"
#include "view/internal_doc_and_attach/bloc/PendingSupplementFile.h"
#include "view/navbar/bloc/NavbarBloc.h"
#include "view/patient_information/bloc/PatientInformationBloc.h"
#include "view/printing/PrintingHoopersPopUp.h"
#include "view/printing/PrintingPopUp.h"
#include "view/printing/bloc/PrintEntry.h"
#include "view/qa_flags/bloc/QABloc.h"
#include "view/verification_module/VerificationBottomNavBar.h"

#include <QToolButton>

QWidget* GrossingView::buildNavStrip()
{
    // The verification screen's bar serves here: its seven places are the grossing bar's order.
    m_bar = new VerificationBottomNavBar(m_content);
    m_bar->setObjectName(QStringLiteral("grossingBottomNavBar"));
    connect(m_bar, &VerificationBottomNavBar::iconTapped, this, [this](int position) {
        detach(onBarTap(GrossingScreenRules::kBarOrder.value(position)),
               QStringLiteral("Error in the grossing bottom bar: "));
    });
    connect(m_bar, &VerificationBottomNavBar::collapseTapped, this, [this] {
        m_barVisible = false;
        renderBar();
    });
    return m_bar;
}

void GrossingView::renderBar()
{
    const GrossingLoaded* s = grossingBloc().loaded();
    const bool loaded = s && s->jarDetails == m_jar;
    const int position = loaded ? int(GrossingScreenRules::kBarOrder.indexOf(s->currentIndex)) : -1;
    m_bar->render(loaded && m_barVisible, loaded, position, CorvaLog::current().get<NavbarBloc>().state());
    m_showBar->setVisible(loaded && !m_barVisible);
}

QCoro::Task<> GrossingView::onBarTap(int index)
{
    const GrossingLoaded* s = grossingBloc().loaded();
    if (!s || s->currentIndex == index)
        co_return;
    const int page = s->currentIndex;
    const QPointer<GrossingView> self(this);
    CorvaLog& c = CorvaLog::current();
    const auto formState = form().loadedState();
    const bool formEdited = formState && formState->isGrossingAreaEdited.value_or(false);
    const bool qaEdited = c.get<QABloc>().isQAEdited();
    const bool pending = PendingSupplementFile::instance().isPending();
    if (!formState || !(formEdited || qaEdited || pending)) {
        goToPanel(index);
        co_return;
    }
    PopupRequest prompt;
    prompt.message = GrossingScreenRules::leaveQuestion(page);
    prompt.popupType = CommonPopupType::info;
    prompt.width = 500;
    prompt.actions = {PopupButton{QStringLiteral("Yes"), QStringLiteral("yes"), ThemeColor::brandBlue, true},
                      PopupButton{QStringLiteral("No"), QStringLiteral("no"), ThemeColor::grey}};
    const PopupAnswer answer = co_await Utils::navigatorKey().showPopup(prompt);
    if (!self)
        co_return;
    QABloc& qa = c.get<QABloc>();
    if (answer.is(QStringLiteral("yes"))) {
        switch (GrossingScreenRules::yesAction(page)) {
        case GrossingScreenRules::YesAction::saveQA: {
            qa.add(IsQAModifiedEvent{false, this});
            // The page changes once the save called back (also with nothing to save).
            const bool saved = co_await qa.save({});
            if (self && saved)
                self->goToPanel(index);
            co_return;
        }
        case GrossingScreenRules::YesAction::discardAttachment:
            PendingSupplementFile::instance().discard();
            goToPanel(index);
            co_return;
        case GrossingScreenRules::YesAction::saveDirty: {
            // Whatever is unsaved is saved; the page changes only after every save succeeded.
            const bool saved = co_await GrossingStation::saveDirty(c.get<GrossingBloc>(), form(), qa,
                                                                   formEdited, qaEdited, pending);
            if (self && saved)
                self->goToPanel(index);
            co_return;
        }
        }
    }
    if (!answer.is(QStringLiteral("no")) || !GrossingScreenRules::noMoves(page))
        co_return;
    if (page == 0) {
        form().descriptionDiscarded();
        form().resetEditedVariables();
        if (const GrossingLoaded* now = grossingBloc().loaded())
            form().grossAreaData(
                GrossAreaDataEvent{.cassetCount = QString::number(now->specimenInfo.cassetteCount)});
    } else if (page == 2 || page == 3) {
        qa.add(ResetPageEvent{});
        qa.add(IsQAModifiedEvent{false, this});
    }
    goToPanel(index);
}

void GrossingView::goToPanel(int index)
{
    const GrossingLoaded* s = grossingBloc().loaded();
    if (!s)
        return;
    CorvaLog& c = CorvaLog::current();
    const qint64 caseId = m_jar.caseId;
    GrossingBloc& bloc = grossingBloc();
    switch (index) {
    case 0:
        // The grossing area reloads the jar (and returns to panel 0 when the reload ends).
        bloc.add(GetGrossingDetails::forJar(m_jar, false));
        return;
    case 5:
        bloc.add(ChangeNavBarItemEvent{5});
        c.get<CaseInformationBloc>().add(InitCaseInformation{caseId});
        return;
    case 1:
        bloc.add(ChangeNavBarItemEvent{1});
        c.get<PatientInformationBloc>().add(GetPatientInfo{s->caseInformation.patientId, caseId});
        return;
    case 2:
    case 3: {
        c.get<NavbarBloc>().add(GetCaseAttributeCount{caseId});
        c.get<QABloc>().add(ResetPageEvent{});
        bloc.add(ChangeNavBarItemEvent{index});
        const QString panel = index == 2 ? QStringLiteral("qa") : QStringLiteral("flags");
        // Without a stored user the page changes but loads nothing.
        detach(
            [](qint64 caseId, QString panel) -> QCoro::Task<> {
                const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
                if (user)
                    CorvaLog::current().get<QABloc>().add(FetchData{caseId, panel});
            }(caseId, panel),
            QStringLiteral("Error loading the checklist: "));
        return;
    }
    case 6:
        c.get<NavbarBloc>().add(GetCaseAttributeCount{caseId});
        bloc.add(ChangeNavBarItemEvent{6});
        return;
    case 4:
        c.get<QABloc>().add(ResetPageEvent{});
        c.get<CaseAuditDetailsBloc>().add(GetCaseAuditDetails{caseId});
        bloc.add(ChangeNavBarItemEvent{4});
        return;
    default:
        return;
    }
}

void GrossingView::onHomePressed()
{
    if (m_leaving)
        return;
    const GrossingViewRules::Unsaved unsaved =
        GrossingViewRules::unsaved(form().loadedState(), CorvaLog::current().get<QABloc>().isQAEdited(),
                                   PendingSupplementFile::instance().isPending());
    Utils::setPopupOpen(false);
    auto leave = [] {
        AudioRecorder::closeOverlay();
        form().clear();
        grossingBloc().add(ClearGrossingBlocValues{});
        Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
    };
    if (!unsaved.any()) {
        m_leaving = true;
        leave();
        return;
    }
    PopupRequest prompt;
    prompt.message = GrossingViewRules::leaveQuestion(unsaved);
    prompt.popupType = CommonPopupType::info;
    prompt.width = 500;
    prompt.actions = {PopupButton{QStringLiteral("Yes"), QStringLiteral("yes"), ThemeColor::brandBlue, true},
                      PopupButton{QStringLiteral("No"), QStringLiteral("no"), ThemeColor::grey}};
    m_leaving = true;
    detach(
        [](QPointer<GrossingView> self, PopupRequest prompt, GrossingViewRules::Unsaved unsaved,
           std::function<void()> leave) -> QCoro::Task<> {
            const PopupAnswer answer = co_await Utils::navigatorKey().showPopup(prompt);
            if (!self)
                co_return;
            CorvaLog& c = CorvaLog::current();
            if (answer.is(QStringLiteral("yes"))) {
                const bool saved = co_await GrossingStation::saveBeforeLeaving(
                    c.get<GrossingBloc>(), c.get<GrossingAreaBloc>(), c.get<QABloc>(), unsaved.form,
                    unsaved.qa, unsaved.attachment);
                if (!self)
                    co_return;
                self->m_leaving = false;
                // A failed save keeps the screen; its message was shown by the save.
                if (saved) {
                    c.get<GrossingAreaBloc>().clear();
                    Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
                }
            } else if (answer.is(QStringLiteral("no"))) {
                AudioRecorder::closeOverlay();
                c.get<QABloc>().add(ResetPageEvent{});
                self->m_leaving = false;
                if (!unsaved.attachment)
                    leave();
            } else {
                self->m_leaving = false;
            }
        }(this, prompt, unsaved, leave),
        QStringLiteral("Error leaving the grossing screen: "));
}

void GrossingView::onPrintPressed()
{
    CorvaLog& c = CorvaLog::current();
    GrossingPrintPathImpl& path = c.get<GrossingPrintPathImpl>();
    const QList<CaseMaterialInfoModel> live = GrossingViewRules::liveCassettes(path.formCassettes());
    const bool magazines = PrintEntry::usesMagazines();
    switch (GrossingViewRules::printRoute(m_printConfiguration, int(live.size()), magazines)) {
    case GrossingViewRules::PrintRoute::notConfigured:
        Utils::printNotConfigPopup();
        break;
    case GrossingViewRules::PrintRoute::printAtOnce: {
        // The one live cassette prints, wherever it sits in the form's list.
        const CaseMaterialInfoModel cassette = live.first();
        const QString sequenceLabel = grossingBloc().loaded()
                                          ? grossingBloc().loaded()->specimenInfo.sequenceLabel
                                          : m_jar.sequenceLabel;
        detach(
            [](GrossingPrintPathImpl& path, CaseMaterialInfoModel cassette,
               QString sequenceLabel) -> QCoro::Task<> {
                const std::optional<GrossingDetailsSaveModel> payload =
                    co_await path.saveGrossingDataPayload();
                if (!payload)
                    co_return;
                CassettePrintRequest request;
                request.payload = *payload;
                request.cassetteIndex = 0;
                request.cassetteList = {cassette};
                request.cassettesToPrint = {cassette};
                request.sequenceLabel = sequenceLabel;
                request.isfromPrintPopup = false;
                path.sendPrintDataForCassette(request);
            }(path, cassette, sequenceLabel),
            QStringLiteral("Error printing the cassette: "));
        break;
    }
    case GrossingViewRules::PrintRoute::magazineSingle: {
        PrintingHoopersPopUp::Config config;
        config.from = QStringLiteral("grossing");
        config.cassette = live.first();
        config.isSingleCassette = true;
        config.cassetteIndex = 0;
        PrintingHoopersPopUp::open(this, config);
        break;
    }
    case GrossingViewRules::PrintRoute::magazineList: {
        PrintingHoopersPopUp::Config config;
        config.from = QStringLiteral("grossing");
        PrintingHoopersPopUp::open(this, config);
        break;
    }
    case GrossingViewRules::PrintRoute::printPopup:
        PrintingPopUp::open(this, QStringLiteral("grossing"));
        break;
    }
}
