// The stains part of the microtomy area holder: the additional-stains catalogue, the stains
// editor's working list, and the save and cancel of stains.

#include "data/SessionManager.h"
#include "data/models/OrderedJson.h"
#include "data/models/UserModel.h"
#include "data/repository/MicrotomyAreaRepo.h"
#include "data/repository/Written.h"
#include "utils/Console.h"
#include "utils/LoadingGuard.h"
#include "utils/Utils.h"
#include "view/microtomy_module/bloc/MicrotomyAreaBloc.h"
#include "view/microtomy_module/bloc/MicrotomyAreaBlocDetail.h"
#include "view/microtomy_module/bloc/MicrotomyAreaServices.h"

#include <QPointer>
#include <algorithm>

namespace {

// Sorted parts of a cassette list; lowerCase for the edit comparison.
QStringList sortedCassettes(const QString& text, bool lowerCase)
{
    // Splitting an empty text gives one empty part, so two empty texts still compare equal.
    // Sorting makes the order irrelevant: "3,1" and "1,3" both become 1, 3. It is a text sort
    // ("10" before "2"), which is enough for an equality test; blanks are kept.
    QStringList parts = (lowerCase ? text.toLower() : text).split(QLatin1Char(','));
    std::sort(parts.begin(), parts.end());
    return parts;
}

// The first argument picks the key: with a procedure id the ids must match, with id 0 the slNo
// values are compared instead.
bool sameStain(const StainsModel& a, const StainsModel& b)
{
    return a.caseProcedureId != 0 ? a.caseProcedureId == b.caseProcedureId : a.slNo == b.slNo;
}

} // namespace

QCoro::Task<> MicrotomyAreaBloc::on(GetAdditionalStainsEvent event)
{
    const QPointer<MicrotomyAreaBloc> self(this); // the reply can outlive the state holder
    // Each call takes the next number, so when a newer request has started by the time a reply
    // arrives, the older reply no longer matches m_stainsLoad and is dropped.
    const quint64 request = ++m_stainsLoad;
    try {
        const auto tests = co_await m_repo.getAdditionalStains(event.caseType, event.labAccountId);
        if (!self)
            co_return;
        // Read after the await, so the catalogue is added to the state as it is now and changes
        // made while waiting are kept.
        const MicrotomyAreaLoaded* open = loaded();
        // Applies only to the cassette it was asked for; nothing or an error leaves it empty.
        if (tests && !tests->isEmpty() && open && request == m_stainsLoad) {
            MicrotomyAreaLoaded next = open->copy();
            next.additionalStains = *tests;
            emitLoaded(next);
        }
    } catch (...) {
        Console::line(QStringLiteral("Error in getAdditionalStains: "),
                      Console::describe(std::current_exception()));
    }
}

void MicrotomyAreaBloc::stainsChanged(MicrotomyAreaLoaded next)
{
    emitLoaded(std::move(next));
}

void MicrotomyAreaBloc::on(AddOrEditStainEvent event)
{
    const MicrotomyAreaLoaded* open = loaded();
    if (!open)
        return;
    MicrotomyAreaLoaded next = open->copy();
    // Two states go out per event: this one with the event's own flag, then the branch's result at
    // the end. The add branch keeps this flag; the other three replace it with one worked out from
    // the lists.
    next.isStainEdit = event.isStainEdit;
    emitLoaded(next);
    const StainsModel& stain = event.stain;
    if (event.isFromEdit) {
        bool changed = false;
        const QList<StainsModel> saved = next.stains.value_or(QList<StainsModel>{});
        const auto match = std::find_if(saved.cbegin(), saved.cend(), [&](const StainsModel& s) {
            return s.caseProcedureId == stain.caseProcedureId;
        });
        const QStringList before =
            sortedCassettes(match != saved.cend() ? match->cassetteNumber : QString(), true);
        const QStringList after = sortedCassettes(stain.cassetteNumber, true);
        // Order and letter case of the cassettes do not count: saved "1,2" against "2,1" with the
        // same testId is unchanged, "1,3" is a change. An empty cassette text is no change by
        // itself, but another testId is, and so is a stain with no saved counterpart.
        changed = (!stain.cassetteNumber.isEmpty() && before != after) ||
                  (match != saved.cend() ? match->testId != stain.testId : true);
        next = next.copy();
        next.currentStainForEdit = stain.copyWith({.slNo = 1});
        next.isStainEdit = changed;
    } else if (event.isFromAdd) {
        QList<StainsModel> list = next.newlyAddedStainsList.value_or(QList<StainsModel>{});
        // Appended without looking for an equal entry, so adding the same stain twice lists it
        // twice.
        list.append(stain);
        next = next.copy();
        next.newlyAddedStainsList = list;
    } else if (event.isFromRemove) {
        QList<StainsModel> list = next.newlyAddedStainsList.value_or(QList<StainsModel>{});
        // Takes out the first equal entry at most; a stain that is not listed leaves the list as
        // it was.
        list.removeOne(stain);
        next = next.copy();
        next.newlyAddedStainsList = list;
        next.isStainEdit = !list.isEmpty();
    } else {
        QList<StainsModel> shown = next.currentStainsList.value_or(QList<StainsModel>{});
        for (StainsModel& s : shown)
            if (s.caseProcedureId == stain.caseProcedureId)
                s = s.copyWith({.cassetteNumber = stain.cassetteNumber, .isPopupOverride = true});
        QList<StainsModel> pending = next.newlyAddedStainsList.value_or(QList<StainsModel>{});
        // Any earlier pending version of this stain goes before the new one is appended, so
        // repeated changes leave just the latest to be saved.
        pending.removeIf([&](const StainsModel& entry) { return sameStain(entry, stain); });
        pending.append(stain);
        const QList<StainsModel> saved = next.stains.value_or(QList<StainsModel>{});
        // Runs after the append so that the new entry is tested too: a stain back at its saved
        // cassettes is no longer pending. With "1,2" saved, a change to "1" stays pending and sets
        // the flag; a following "2,1" replaces it, matches the saved list once sorted, and clears
        // both. Letter case counts here, unlike in the edit branch.
        pending.removeIf([&](const StainsModel& entry) {
            return std::any_of(saved.cbegin(), saved.cend(), [&](const StainsModel& s) {
                const bool same = entry.caseProcedureId != 0 ? s.caseProcedureId == entry.caseProcedureId
                                                             : s.slNo == entry.slNo;
                return same && sortedCassettes(s.cassetteNumber, false) ==
                                   sortedCassettes(entry.cassetteNumber, false);
            });
        });
        next = next.copy();
        next.currentStainsList = shown;
        next.newlyAddedStainsList = pending;
        next.isStainEdit = !pending.isEmpty();
    }
    stainsChanged(next);
}

void MicrotomyAreaBloc::on(EditCassetteFromStainEvent event)
{
    if (const MicrotomyAreaLoaded* open = loaded()) {
        MicrotomyAreaLoaded next = open->copy();
        // The stain kept here is the one an edit save sends; the pending list and the edit flag
        // are not touched.
        next.currentStainForEdit = event.stain;
        next.selectedCassette = event.selectedCassette;
        emitLoaded(next);
    }
}

void MicrotomyAreaBloc::on(CurrentListOfStainsEvent event)
{
    const MicrotomyAreaLoaded* open = loaded();
    if (!open)
        return;
    MicrotomyAreaLoaded next = open->copy();
    if (event.isReset) {
        // The lists become empty rather than absent. The saved stains, the additional-stains
        // catalogue and currentStainForEdit stay as they are.
        next.selectedCassette = QStringList{};
        next.currentStainsList = QList<StainsModel>{};
        next.newlyAddedStainsList = QList<StainsModel>{};
        next.isStainEdit = false;
    } else if (event.stains) {
        next.currentStainsList = event.stains;
    }
    emitLoaded(next);
}

QCoro::Task<> MicrotomyAreaBloc::on(SaveStainsEvent event)
{
    const MicrotomyAreaLoaded* open = loaded();
    if (!open)
        co_return;
    const BoundReply reply = bindReply();
    LoadingGuard loading;
    // Copied, like the held stains below, because the state that `open` points to may be replaced
    // while a request is awaited.
    const MicrotomyCassetteInfoModel cassette = open->currentJar;
    // What the cassette holds before this order, for telling after an unconfirmed reply which
    // of its stains the back end stored.
    QList<StainsModel> heldBefore = open->stains.value_or(QList<StainsModel>{});
    QList<StainsModel> stains;
    if (event.isEdit) {
        if (open->currentStainForEdit)
            stains = {open->currentStainForEdit->copyWith({.slNo = 1})};
    } else {
        // Numbers the order from 1 in the event's sequence, replacing whatever slNo the stains
        // carried: three stains go out as 1, 2, 3.
        qint64 number = 0;
        for (const StainsModel& stain : event.stains)
            stains.append(stain.copyWith({.slNo = ++number}));
    }
    bool ok = false;
    bool unknown = false;
    // Holds for a new order on the same cassette as the unconfirmed one. An edit, or an order for
    // another cassette, is sent without the check.
    const bool retrying = !m_unconfirmedStains.isEmpty() && !event.isEdit &&
                          m_unconfirmedStainsCassette == cassette.cassetteMaterialId;
    try {
        if (retrying) {
            // The last order went unconfirmed: what the back end holds is read first, and a stain
            // it already lists is not ordered again. The editor keeps the whole order, so the
            // unconfirmed stains stay remembered until a save is stored.
            const std::optional<MicrotomyDetails> held = co_await m_repo.getMicrotomyDetails(
                cassette.caseId, cassette.cassetteMaterialId, cassette.cassetteSequence,
                cassette.specimenMaterialId, cassette.specimenSequence);
            // Without the current stains there is no telling which were stored, so the throw skips
            // the order altogether instead of risking a second one.
            if (!held)
                throw std::runtime_error("the cassette's stains could not be read");
            stains = MicrotomyAreaServices::notYetStored(stains, m_unconfirmedStains,
                                                         m_stainsBeforeUnconfirmed, held->stains);
        }
        // On a retry an empty list means that every stain was already stored, so nothing is sent
        // and the save counts as successful.
        if (stains.isEmpty()) {
            ok = true;
        } else {
            const AddAdditionalStains request = MicrotomyAreaServices::mapToAddAdditionalStains(
                stains, event.accessionNumber, event.caseId, event.caseStatus, event.caseType,
                event.cassetteMaterialId, event.labAccountId, event.labOrgId, event.siteDisplayName,
                event.userId, cassette.cassetteSequence, cassette.specimenMaterialId,
                cassette.specimenSequence, event.workStationId.value_or(QString()));
            OrderedJson body = request.toJson();
            const WriteResult<bool> written = co_await m_repo.saveStains(std::move(body));
            // The presence of a value marks success; the bool inside it is not looked at.
            ok = written.value.has_value();
            unknown = written.unknown;
            if (unknown && retrying) {
                // Appended, not replaced, so the stains of the first unconfirmed order stay
                // remembered. m_stainsBeforeUnconfirmed also stays, as the next retry must still
                // compare with what the cassette held before that first order.
                m_unconfirmedStains.append(stains);
            } else if (unknown && !event.isEdit) {
                // The stains, their cassette and what it held before are set together, since a
                // retry reads all three.
                m_unconfirmedStains = stains;
                m_unconfirmedStainsCassette = cassette.cassetteMaterialId;
                m_stainsBeforeUnconfirmed = heldBefore;
            }
        }
        if (ok && retrying)
            m_unconfirmedStains.clear();
    } catch (...) {
        Console::line(QStringLiteral("Error in saveStainsEvent: "),
                      Console::describe(std::current_exception()));
        // Even if just the reading before a retry failed, the earlier order is still open, so the
        // user is told that it is unconfirmed rather than that it failed.
        unknown = !m_unconfirmedStains.isEmpty();
    }
    if (!reply.alive())
        co_return;
    loading.done();
    // A failed save keeps the stains editor open with the stains the technician ordered.
    if (!ok) {
        MicrotomyAreaDetail::snack(unknown ? Written::kNotConfirmed : kSaveFailed);
        co_return;
    }
    MicrotomyAreaDetail::snack(kStainsSaved);
    // Clears the editor's lists before the route is popped, so the saved order is not still
    // pending when the editor is next opened.
    add(CurrentListOfStainsEvent{std::nullopt, true});
    reloadDetails(cassette);
    Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
}

QCoro::Task<> MicrotomyAreaBloc::on(CancelStainsEvent event)
{
    const MicrotomyAreaLoaded* open = loaded();
    if (!open)
        co_return;
    // Copied because it is still needed for the reload after the awaits.
    const MicrotomyCassetteInfoModel cassette = open->currentJar;
    LoadingGuard loading;
    bool ok = false;
    try {
        const std::optional<QString> workStationId = MicrotomyAreaDetail::storedWorkStationId();
        // With no stored user nothing is sent: ok stays false and the failure message is shown,
        // the same way as after an exception.
        const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
        if (user) {
            OrderedJson body;
            body.insert(QStringLiteral("caseId"), cassette.caseId);
            body.insert(QStringLiteral("userId"), user->userId);
            body.insert(QStringLiteral("labAccountId"), cassette.labAccountId);
            body.insert(QStringLiteral("labOrgId"), cassette.labOrgId);
            body.insert(QStringLiteral("caseProcedureId"), event.caseProcedureId);
            body.insert(QStringLiteral("testId"), event.testId);
            body.insert(QStringLiteral("caseType"), cassette.caseType);
            body.insert(QStringLiteral("caseStatus"), cassette.caseStatus);
            body.insert(QStringLiteral("accessionNumber"), cassette.accessionNumber);
            body.insert(QStringLiteral("cassetteMaterialId"), cassette.cassetteMaterialId);
            body.insert(QStringLiteral("specimenMaterialId"), cassette.specimenMaterialId);
            // Taken from the event, as are the procedure and test ids; the other cassette and case
            // values come from the open cassette.
            body.insert(QStringLiteral("specimenSequence"), event.specimenSequence);
            body.insert(QStringLiteral("workStationId"), workStationId.value_or(QString()));
            ok = co_await m_repo.cancelStains(body);
        }
    } catch (...) {
        Console::line(QStringLiteral("Error in cancelStainsEvent: "),
                      Console::describe(std::current_exception()));
    }
    if (ok) {
        MicrotomyAreaDetail::snack(kStainDeleted);
        reloadDetails(cassette);
    } else {
        MicrotomyAreaDetail::snack(kStainDeleteFailed);
    }
}
