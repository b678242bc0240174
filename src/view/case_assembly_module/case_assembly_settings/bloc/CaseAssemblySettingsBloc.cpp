/*
 * Holds the state of the General Settings screen and carries out its loads, searches, selections,
 * deletions and saves. Additions and edits change only the working lists and count as unsaved
 * through their isUnsaved mark; a save sends just those entries, a deletion sends a single one.
 * After a confirmed write a refresh is queued, which lays the remaining unsaved entries over the
 * reloaded lists. Handlers wait on the network, so they check after a wait that they may still go
 * on and then change the state as it is at that moment. A count of running writes drives
 * isSaveLoading.
 */
#include "view/case_assembly_module/case_assembly_settings/bloc/CaseAssemblySettingsBloc.h"

#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/JsonRead.h"
#include "data/models/UserModel.h"
#include "data/repository/CaseassemblyHomeRepo.h"
#include "data/repository/CaseassemblyPachagesRepo.h"
#include "utils/Utils.h"
#include "view/case_assembly_module/case_assembly_home/bloc/PackagesServices.h"

#include <QPointer>
#include <algorithm>

namespace {

// Entries compare by what the screen shows and what a save sends.
bool samePaths(const QList<AssemblyPathPayload>& a, const QList<AssemblyPathPayload>& b)
{
    // Compared position by position, so the same entries in another order count as a change.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!(a[i].toJson() == b[i].toJson()) || a[i].userDisplayName != b[i].userDisplayName ||
            a[i].isUnsaved != b[i].isUnsaved)
            return false;
    return true;
}

bool sameLocations(const QList<AssemblyLocationPayload>& a, const QList<AssemblyLocationPayload>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!(a[i].toJson() == b[i].toJson()) || a[i].displayName != b[i].displayName ||
            a[i].isUnsaved != b[i].isUnsaved)
            return false;
    return true;
}

// The list index of the first entry the predicate accepts.
template <class T, class Same> qsizetype indexOf(const QList<T>& list, Same same)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (same(list[i]))
            return i;
    // Callers test for at least 0 before they use the index.
    return -1;
}

// The reloaded list with the unsaved entries of `current` laid over it, each in the place of the
// saved entry with its id, or after the others. An entry `sent` by the save just confirmed and not
// edited since is saved now.
template <class T>
QList<T> withUnsaved(QList<T> loaded, const QList<T>& current, const QList<T>& sent, qint64 T::*id)
{
    // With 1 and 2 loaded, an unsaved edit of 2 and an unsaved addition 3 give 1, the edited 2,
    // then 3. An entry edited after the save went out has other JSON than its sent copy, so it
    // stays unsaved. Entries marked deleted are not carried over, which keeps a reload from
    // bringing them back.
    for (const T& entry : current) {
        if (!entry.isUnsaved || entry.isDeleted ||
            indexOf(sent, [&](const T& s) { return s.toJson() == entry.toJson(); }) >= 0)
            continue;
        const qsizetype at = indexOf(loaded, [&](const T& l) { return l.*id == entry.*id; });
        if (at >= 0)
            loaded[at] = entry;
        else
            loaded.append(entry);
    }
    return loaded;
}

// The save and the deletions both start from these two ids and then add their own lists.
OrderedJson settingsBody(const UserModel& user)
{
    OrderedJson body;
    body.insert(QStringLiteral("modifiedBy"), user.userId);
    body.insert(QStringLiteral("labOrgId"), user.organizationId);
    return body;
}

} // namespace

bool CaseAssemblySettingsState::hasUnsaved() const
{
    for (const auto& p : selectedPathologists)
        if (p.isUnsaved)
            return true;
    for (const auto& l : selectedReadingLocations)
        if (l.isUnsaved)
            return true;
    return false;
}

// Looks in the settings as last loaded and not in the working list, so an edited pathologist is
// returned with the saved colours. Before the first load, and for one only just added, there is no
// result.
std::optional<AssemblyPathPayload> CaseAssemblySettingsState::savedPathologist(qint64 userId) const
{
    if (generalSettings)
        for (const auto& p : generalSettings->pathologistList)
            if (p.userId == userId && !p.isDeleted)
                return p;
    return std::nullopt;
}

bool CaseAssemblySettingsState::operator==(const CaseAssemblySettingsState& o) const
{
    // has_value() is compared before the contents, so the last line reads both settings only when
    // both exist.
    return isLoading == o.isLoading && isSaveLoading == o.isSaveLoading && errorMsg == o.errorMsg &&
           filterDialogLoader == o.filterDialogLoader &&
           json::sameRecords(pathologistList, o.pathologistList) &&
           json::sameRecords(readingLocationList, o.readingLocationList) &&
           samePaths(selectedPathologists, o.selectedPathologists) &&
           sameLocations(selectedReadingLocations, o.selectedReadingLocations) &&
           generalSettings.has_value() == o.generalSettings.has_value() &&
           (!generalSettings || generalSettings->toJson() == o.generalSettings->toJson());
}

CaseAssemblySettingsBloc::CaseAssemblySettingsBloc(CaseassemblyHomeRepo& home,
                                                   CaseassemblyPachagesRepo& packages, QObject* parent)
    : Bloc(CaseAssemblySettingsState{}, parent), m_home(home), m_packages(packages)
{
}

// Gives an empty string when no laboratory is stored or its text can't be read; no exception
// reaches the caller.
QString CaseAssemblySettingsBloc::getLabOrgID()
{
    try {
        const std::optional<QString> text = SharedPref::instance().getLaboratory();
        if (!text || text->isEmpty())
            return {};
        return QString::number(UserLocationModel::fromJson(*text).organizationId);
    } catch (...) {
        return {};
    }
}

// Copies the current state, changes the copy and emits it. After a wait, changes should go through
// here with only the fields they mean to set, so what other handlers did meanwhile is kept.
void CaseAssemblySettingsBloc::update(const std::function<void(CaseAssemblySettingsState&)>& change)
{
    CaseAssemblySettingsState next = state();
    change(next);
    emitState(std::move(next));
}

QCoro::Task<> CaseAssemblySettingsBloc::on(FetchGeneralSettings event)
{
    // Taken before the first wait and tested after each one; when it no longer holds, the handler
    // ends without touching the state.
    const BoundReply bound = bindReply();
    const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
    if (!bound.holds() || !user)
        co_return;
    // A refresh leaves the loader off, so it runs behind the lists already shown.
    update([&](auto& s) { s.isLoading = !event.isRefresh; });
    std::optional<GeneralSettingsModel> settings;
    std::optional<QString> error;
    try {
        settings = co_await m_home.fetchGeneralSettings(QString::number(user->organizationId));
    } catch (...) {
        // Only the text is kept here; it is shown after the check below, so a reply that no longer
        // holds shows no message.
        error = exceptionText(std::current_exception());
    }
    if (!bound.holds())
        co_return;
    if (error)
        Utils::showSnackBar(QStringLiteral("Error: ") + *error);
    // After a failed load settings is empty: the lists stay as they were and only the loader goes
    // off. A first load replaces the working lists, a refresh merges into them.
    update([&](auto& s) {
        if (settings) {
            s.generalSettings = settings;
            // A reload after a save or a delete keeps the additions and edits it did not send.
            s.selectedPathologists = event.isRefresh
                                         ? withUnsaved(settings->pathologistList, s.selectedPathologists,
                                                       event.savedPaths, &AssemblyPathPayload::userId)
                                         : settings->pathologistList;
            s.selectedReadingLocations =
                event.isRefresh ? withUnsaved(settings->readingLocationList, s.selectedReadingLocations,
                                              event.savedLocations, &AssemblyLocationPayload::accountId)
                                : settings->readingLocationList;
        }
        s.isLoading = false;
    });
}

QCoro::Task<> CaseAssemblySettingsBloc::on(FetchGeneralSettingDialogList event)
{
    const BoundReply bound = bindReply();
    const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
    if (!bound.holds() || !user)
        co_return;
    const QString labIds = co_await PackagesServices::getAssocitedLabId();
    if (!bound.holds())
        co_return;
    const bool paths = event.apiType == CaseAssemblySettingsApiType::pathologists;
    OrderedJson body;
    body.insert(QStringLiteral("labAccountId"), labIds);
    body.insert(QStringLiteral("userId"), QString::number(user->userId));
    if (!event.searchString.isEmpty())
        body.insert(QStringLiteral("searchString"), event.searchString);
    // Pathologists use slot 0 and locations slot 1. Each list has its own search number and
    // running flag, so a search in one does not outdate a search in the other.
    const size_t list = paths ? 0 : 1;
    const quint64 search = m_searches[list].next();
    m_searchOut[list] = true;
    update([](auto& s) { s.filterDialogLoader = true; });
    body.insert(QStringLiteral("reponseType"),
                paths ? QStringLiteral("pathologists") : QStringLiteral("locations"));
    // An older search of the same list answering late is not the text typed now.
    const auto newest = [this, list, search] {
        // If searches 4 and 5 are both out, the reply to 4 finds the number at 5 and is dropped,
        // leaving the flag set. The reply to 5 clears it.
        if (search != m_searches[list].value())
            return false;
        m_searchOut[list] = false;
        return true;
    };
    try {
        const CaseassemblyPachagesRepo::PathsOrLocations result =
            co_await m_packages.getPathologistsAndAccounts(body);
        const bool latest = newest();
        if (!bound.holds() || !latest)
            co_return;
        update([&](auto& s) {
            // The loader stays on while the other list's search is still out.
            s.filterDialogLoader = m_searchOut[0] || m_searchOut[1];
            // The result is taken only if its type fits the list asked for; otherwise both lists
            // stay unchanged.
            if (const auto* p = std::get_if<QList<CaseAssemblyPathModel>>(&result); p && paths)
                s.pathologistList = *p;
            else if (const auto* l = std::get_if<QList<ReadingLocationModel>>(&result); l && !paths)
                s.readingLocationList = *l;
        });
    } catch (...) {
        const QString text = exceptionText(std::current_exception());
        const bool latest = newest();
        if (!bound.holds() || !latest)
            co_return;
        // A failed search keeps the earlier results and reports through errorMsg.
        update([&](auto& s) {
            s.filterDialogLoader = m_searchOut[0] || m_searchOut[1];
            s.errorMsg = text;
        });
    }
}

// An edit replaces the entry with the same user id, or is added if there is none; a plain
// selection refuses a duplicate. The entry goes in as the event carries it, isUnsaved included,
// and the save later picks entries by that mark.
void CaseAssemblySettingsBloc::on(SelectPathologistEvent event)
{
    QList<AssemblyPathPayload> list = state().selectedPathologists;
    qsizetype at = -1;
    for (qsizetype i = 0; i < list.size() && at < 0; ++i)
        if (list[i].userId == event.pathologist.userId)
            at = i;
    if (event.isEdit) {
        if (at >= 0)
            list[at] = event.pathologist;
        else
            list.append(event.pathologist);
    } else {
        if (at >= 0) {
            Utils::showSnackBar(event.pathologist.userDisplayName + QStringLiteral(" is already selected."));
            return;
        }
        list.append(event.pathologist);
    }
    update([&](auto& s) { s.selectedPathologists = list; });
}

// Locations have no edit case, so an account id already in the list is refused.
void CaseAssemblySettingsBloc::on(SelectReadingLocationEvent event)
{
    for (const auto& l : state().selectedReadingLocations)
        if (l.accountId == event.location.accountId) {
            Utils::showSnackBar(event.location.displayName + QStringLiteral(" is already selected."));
            return;
        }
    QList<AssemblyLocationPayload> list = state().selectedReadingLocations;
    list.append(event.location);
    update([&](auto& s) { s.selectedReadingLocations = list; });
}

// Sends one deletion and sorts the outcome: failed when the request threw; refused when there is
// no user, the bloc is gone or the answer was false; saved otherwise. It leaves the messages for
// failures to the caller, which must check that the bloc still exists before using it.
QCoro::Task<CaseAssemblySettingsBloc::Deletion> CaseAssemblySettingsBloc::postDeletion(QString listKey,
                                                                                       OrderedJson entries)
{
    // The bloc can be destroyed during a wait; the guarded pointer then turns null.
    QPointer self(this);
    const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
    if (!self || !user)
        co_return Deletion::refused;
    OrderedJson body = settingsBody(*user);
    body.insert(listKey, entries);
    bool saved = false;
    try {
        saved = co_await m_home.saveGeneralSettings(body);
    } catch (...) {
        co_return Deletion::failed;
    }
    if (!self || !saved)
        co_return Deletion::refused;
    // No sent entries are passed, so additions and edits still unsaved survive this reload.
    add(FetchGeneralSettings{true});
    Utils::showSnackBar(QStringLiteral("General settings data deleted!"));
    co_return Deletion::saved;
}

QCoro::Task<> CaseAssemblySettingsBloc::on(DeletePathologistEvent event)
{
    QPointer self(this);
    QList<AssemblyPathPayload> list = state().selectedPathologists;
    // Matches on the id and the unsaved mark together. It refers to event, which the coroutine
    // holds by value, so it can still be used after the waits.
    const auto same = [&](const AssemblyPathPayload& p) {
        return p.userId == event.pathologist.userId && p.isUnsaved == event.pathologist.isUnsaved;
    };
    const qsizetype at = indexOf(list, same);
    // Edited colours leave the pathologist saved: the saved entry is what goes.
    const std::optional<AssemblyPathPayload> saved =
        event.pathologist.isUnsaved ? state().savedPathologist(event.pathologist.userId) : event.pathologist;
    // Added on this screen and not yet saved: there is nothing to delete on the server, so it is
    // only dropped from the list.
    if (!saved) {
        if (at >= 0)
            list.removeAt(at);
        update([&](auto& s) { s.selectedPathologists = list; });
        co_return;
    }
    // Off the screen as the deletion goes out: nothing is left to delete twice or to edit.
    if (at >= 0) {
        list[at].isDeleted = true;
        // With the mark cleared, a save started meanwhile does not send this entry and
        // hasUnsaved() does not count it.
        list[at].isUnsaved = false;
    }
    update([&](auto& s) { s.selectedPathologists = list; });
    writeStarted();
    // Built from the saved entry, so colours edited but not saved are not sent with the deletion.
    AssemblyPathPayload entry = *saved;
    entry.isDeleted = true;
    const OrderedJson entries = OrderedJson::arrayOf(QList<AssemblyPathPayload>{entry});
    const Deletion outcome = co_await postDeletion(QStringLiteral("pathologistList"), entries);
    if (!self)
        co_return;
    if (outcome == Deletion::failed)
        Utils::showSnackBar(QStringLiteral("An error occurred while deleting data."));
    else if (outcome == Deletion::refused)
        Utils::showSnackBar(QStringLiteral("Failed to delete pathologist. Please try again."));
    // The list may have been reloaded meanwhile; the mark applies to the current one.
    QList<AssemblyPathPayload> current = state().selectedPathologists;
    if (const qsizetype i = indexOf(current, same); i >= 0) {
        current[i].isDeleted = true;
        current[i].isUnsaved = false; // an edit goes with its pathologist
    }
    // The list and the loading flag change in one emitted state.
    writeEnded([&](auto& s) { s.selectedPathologists = current; });
}

QCoro::Task<> CaseAssemblySettingsBloc::on(DeleteReadingLocationEvent event)
{
    QPointer self(this);
    QList<AssemblyLocationPayload> list = state().selectedReadingLocations;
    const auto same = [&](const AssemblyLocationPayload& l) {
        return l.accountId == event.location.accountId && l.isUnsaved == event.location.isUnsaved;
    };
    const qsizetype at = indexOf(list, same);
    // Locations can't be edited, so an unsaved one is a new addition the server does not know.
    // Dropping it from the list is enough.
    if (event.location.isUnsaved) {
        if (at >= 0)
            list.removeAt(at);
        update([&](auto& s) { s.selectedReadingLocations = list; });
        co_return;
    }
    // Marked before the request goes out, and kept in the list so the index and the entry remain
    // until a reload.
    if (at >= 0)
        list[at].isDeleted = true;
    update([&](auto& s) { s.selectedReadingLocations = list; });
    writeStarted();
    // The request gets its own marked copy, so it does not depend on the entry being found in the
    // list.
    AssemblyLocationPayload entry = event.location;
    entry.isDeleted = true;
    const OrderedJson entries = OrderedJson::arrayOf(QList<AssemblyLocationPayload>{entry});
    const Deletion outcome = co_await postDeletion(QStringLiteral("readingLocationList"), entries);
    if (!self)
        co_return;
    if (outcome == Deletion::failed)
        Utils::showSnackBar(QStringLiteral("An error occurred while deleting reading location."));
    else if (outcome == Deletion::refused)
        Utils::showSnackBar(QStringLiteral("Failed to delete location. Please try again."));
    // Read again after the wait, because a reload or another selection may have changed the list;
    // writing back the earlier copy would undo that.
    QList<AssemblyLocationPayload> current = state().selectedReadingLocations;
    if (const qsizetype i = indexOf(current, same); i >= 0)
        current[i].isDeleted = true;
    writeEnded([&](auto& s) { s.selectedReadingLocations = current; });
}

// Sends the unsaved entries of both lists in one request. If it fails they keep their mark, so the
// user can save again.
QCoro::Task<> CaseAssemblySettingsBloc::on(SaveGeneralSettings)
{
    QPointer self(this);
    const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
    if (!self || !user)
        co_return;
    // Comes after the user check, so the early return above leaves the count of writes balanced.
    writeStarted();
    bool ended = false;
    OrderedJson body = settingsBody(*user);
    // These copies record exactly what is sent. The refresh after a success compares against them
    // to tell saved entries from ones edited while the request was out.
    QList<AssemblyPathPayload> paths;
    for (const auto& p : state().selectedPathologists)
        if (p.isUnsaved)
            paths.append(p);
    QList<AssemblyLocationPayload> locations;
    for (const auto& l : state().selectedReadingLocations)
        if (l.isUnsaved)
            locations.append(l);
    // A list without changes is left out of the body.
    if (!paths.isEmpty())
        body.insert(QStringLiteral("pathologistList"), OrderedJson::arrayOf(paths));
    if (!locations.isEmpty())
        body.insert(QStringLiteral("readingLocationList"), OrderedJson::arrayOf(locations));
    try {
        const bool saved = co_await m_home.saveGeneralSettings(body);
        if (!self)
            co_return;
        if (saved) {
            Utils::showSnackBar(QStringLiteral("General settings data saved!"));
            writeEnded();
            // Set straight after writeEnded(), so the call at the end does not count this save
            // down twice, even if queuing the refresh throws.
            ended = true;
            add(FetchGeneralSettings{true, paths, locations});
        } else {
            Utils::showSnackBar(QStringLiteral("Failed to save general settings. Please try again."));
        }
    } catch (...) {
        const QString text = exceptionText(std::current_exception());
        if (!self)
            co_return;
        // The text was read before the check on the bloc, but it is shown only if the bloc still
        // exists.
        Utils::showSnackBar(QStringLiteral("Error: ") + text);
    }
    if (!ended)
        writeEnded();
}

void CaseAssemblySettingsBloc::writeStarted()
{
    // A count and not a flag, since a save and deletions can overlap: with two out, the first to
    // end leaves 1 and isSaveLoading stays true, the second leaves 0 and clears it.
    ++m_writesOut;
    update([](auto& s) { s.isSaveLoading = true; });
}

// Ends one write begun with writeStarted(). The optional change is applied in the same update, so
// listeners do not see the loader go off before the list is right.
void CaseAssemblySettingsBloc::writeEnded(const std::function<void(CaseAssemblySettingsState&)>& change)
{
    // Held at 0, so an extra call can't push the count below zero and hide a later write.
    m_writesOut = std::max(0, m_writesOut - 1);
    update([&](auto& s) {
        if (change)
            change(s);
        s.isSaveLoading = m_writesOut > 0;
    });
}

#include "moc_CaseAssemblySettingsBloc.cpp"
