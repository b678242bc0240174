/*
 * Loads and saves the profile page's data in coroutines and turns the outcome into states. A load
 * emits the loading state and then a ProfileLoadedState with whatever arrived, so a failed look-up
 * is logged and leaves its field empty. The edited flag and a saved user are written into a copy
 * of the current loaded state, so both need a load to have finished first. A successful save also
 * announces the new record, addressed to the home of the stored station.
 */
#include "view/profile_information/bloc/ProfileInformationBloc.h"

#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "utils/Console.h"
#include "utils/Utils.h"

#include <QPointer>
#include <QTimer>

bool ProfileLoadedState::operator==(const ProfileLoadedState& other) const
{
    // Two missing users count as equal, one missing user does not; the JSON forms are compared
    // only when both are there.
    const bool sameUser = userModel.has_value() == other.userModel.has_value() &&
                          (!userModel || userModel->toJson() == other.userModel->toJson());
    return sameUser && nameFormats == other.nameFormats && titles == other.titles &&
           isProfileDataChanged == other.isProfileDataChanged;
}

ProfileInformationBloc::HomeTarget ProfileInformationBloc::homeFor(ModuleName station)
{
    switch (station) {
    case ModuleName::embedding:
        return HomeTarget::embeddingHomeBloc;
    case ModuleName::verification:
        return HomeTarget::verificationHomeBloc;
    case ModuleName::microtomy:
        return HomeTarget::microtomyHomeBloc;
    case ModuleName::caseassembly:
        return HomeTarget::caseAssemblyHomeBloc;
    // ModuleName::none ends here too, so a station that is not stored or cannot be read leads to
    // the general home.
    default:
        return HomeTarget::homeBloc;
    }
}

ProfileInformationBloc::ProfileInformationBloc(ProfileInformationRepo& repo, QObject* parent)
    : Bloc(ProfileInitial{}, parent), m_repo(repo)
{
}

// A failed read becomes an empty optional, so the look-ups awaited after it in the load still get
// their turn.
QCoro::Task<std::optional<UserModel>> ProfileInformationBloc::storedUser()
{
    try {
        co_return co_await SessionManager::instance().getUserDetails();
    } catch (...) {
        Console::line(QStringLiteral("Error reading the stored user for the profile: "),
                      Console::describe(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<> ProfileInformationBloc::on(GetProfileInformationsEvent)
{
    const QPointer<ProfileInformationBloc> self(this); // the replies can outlive the state holder
    Utils::showCommonLoadingIndicator();
    emitState(ProfileInformationLoadingState{});
    // Started together, awaited together.
    auto user = storedUser();
    auto formats = m_repo.getUserNameFormat(ProfileInformationRepo::kNameFormatLookup);
    auto titles = m_repo.getUserNameFormat(ProfileInformationRepo::kTitleLookup);
    ProfileLoadedState loaded;
    try {
        // The order decides what survives a failure: if the formats throw, the user is already
        // kept, while formats and titles both stay empty.
        loaded.userModel = co_await std::move(user);
        loaded.nameFormats = co_await std::move(formats);
        loaded.titles = co_await std::move(titles);
    } catch (...) {
        Console::line(QStringLiteral("Error loading the profile: "),
                      Console::describe(std::current_exception()));
    }
    // Runs even when the bloc is gone, since the indicator is not part of it and would otherwise
    // stay up.
    Utils::closeCommonLoadingIndicator();
    if (self)
        emitState(loaded);
}

void ProfileInformationBloc::on(IsProfileDataChangedEvent event)
{
    if (const ProfileLoadedState* current = loaded())
        emitState(current->copyWith(current->userModel, event.isProfileDataChanged));
}

QCoro::Task<> ProfileInformationBloc::on(SaveProfileInfoEvent event)
{
    const QPointer<ProfileInformationBloc> self(this);
    Utils::showCommonLoadingIndicator();
    std::optional<UserModel> saved;
    try {
        saved = co_await m_repo.saveProfileInfo(event.save);
    } catch (...) {
        Console::line(QStringLiteral("Error saving the profile: "),
                      Console::describe(std::current_exception()));
    }
    if (!saved) {
        Utils::showSnackBar(kSaveFailed);
    } else if (self) {
        // The repository has stored the new record by now, so the message tells the truth.
        Utils::showSnackBar(kSaved);
        if (const ProfileLoadedState* current = loaded())
            emitState(current->copyWith(saved, false));
        // Copied into the timer's callback, which runs after this coroutine has moved on and its
        // locals may be gone.
        const UserModel user = *saved;
        // With this as the timer's context, Qt drops the call if the bloc is destroyed before the
        // event loop gets to it.
        QTimer::singleShot(0, this, [this, user] {
            ModuleName station = ModuleName::none;
            try {
                if (const auto name = SharedPref::instance().getModuleName())
                    station = moduleNameFromString(*name);
            } catch (...) {
                Console::line(QStringLiteral("Error reading the station for the app bar: "),
                              Console::describe(std::current_exception()));
            }
            emit appbarRefresh(homeFor(station), user);
        });
    }
    Utils::closeCommonLoadingIndicator();
}

#include "moc_ProfileInformationBloc.cpp"
