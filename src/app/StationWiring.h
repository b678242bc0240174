#pragma once

// What every station wires the same way: the open case's notes and tags handed to the shared
// panels, a saved profile refreshing the home's app bar, the session watch signing out through
// the home, and the session's end saving the station's work.

#include "app/CorvaLog.h"
#include "app/services/SessionHooks.h"
#include "data/models/ModuleName.h"
#include "view/profile_information/bloc/ProfileInformationBloc.h"
#include "view/widgets/bloc/StationHomeEvents.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QList>
#include <QPointer>

struct CaseNoteModel;
struct CaseTagModel;

namespace StationWiring {

void handOverNotes(CorvaLog& c, qint64 caseId, const QList<CaseNoteModel>& notes);
void handOverTags(CorvaLog& c, qint64 caseId, const QList<CaseTagModel>& tags, const QJsonArray& orgTags);

// A saved profile shows its new name in this home's app bar at once.
template <class Home>
void refreshAppBarOnProfileSave(CorvaLog& c, Home& home, ProfileInformationBloc::HomeTarget target)
{
    QObject::connect(
        &c.get<ProfileInformationBloc>(), &ProfileInformationBloc::appbarRefresh, &home,
        [home = QPointer<Home>(&home), target](ProfileInformationBloc::HomeTarget to, const UserModel& user) {
            if (home && to == target)
                home->add(stationhome::AppbarRefreshEvent{user});
        });
}

namespace detail {
template <class Home, class LogOut>
QCoro::Task<> logOutThrough(QPointer<Home> home, LogOut logOut, bool expired)
{
    if (home)
        co_await logOut(*home, expired);
    else
        co_await Utils::signOut();
}
template <class Holder, class Save>
QCoro::Task<> saveThrough(QPointer<Holder> holder, Save save, SessionHooks::SaveReason reason)
{
    if (holder)
        co_await save(*holder, reason);
}
} // namespace detail

// The session watch signs the station out through its home (`logOut(home, expired)`); with the
// home gone, it signs out itself.
template <class Home, class LogOut> void signOutThroughHome(ModuleName station, Home& home, LogOut logOut)
{
    SessionHooks::setStationLogOut(station, [home = QPointer<Home>(&home), logOut](bool expired) {
        return detail::logOutThrough(home, logOut, expired);
    });
}

// A session's end (and, where `save` looks at the reason, the network coming back) saves the
// station's work through `save(holder, reason)`; with the holder gone, nothing.
template <class Holder, class Save> void saveOnSessionEnd(ModuleName station, Holder& holder, Save save)
{
    SessionHooks::setStationSave(station,
                                 [holder = QPointer<Holder>(&holder), save](SessionHooks::SaveReason reason) {
                                     return detail::saveThrough(holder, save, reason);
                                 });
}

// Work the station's save could not take (`unsaved(holder)`) keeps the user signed in at the
// session's end; with the holder gone, there is none.
template <class Holder, class Unsaved>
void unsavedAtSessionEnd(ModuleName station, Holder& holder, Unsaved unsaved)
{
    SessionHooks::setStationUnsaved(
        station, [holder = QPointer<Holder>(&holder), unsaved] { return holder && unsaved(*holder); });
}

} // namespace StationWiring
