#pragma once

// The profile page's app-wide state: the stored user with the name-format and title look-ups,
// whether the page holds unsaved edits, and the profile save.

#include "data/models/ModuleName.h"
#include "data/models/UserModel.h"
#include "data/models/UserNameFormatModel.h"
#include "data/repository/ProfileInformationRepo.h"
#include "utils/Bloc.h"
#include "utils/LandingPageUtils.h"

#include <QList>
#include <optional>
#include <variant>

struct GetProfileInformationsEvent {
    bool operator==(const GetProfileInformationsEvent&) const = default;
};
struct IsProfileDataChangedEvent {
    bool isProfileDataChanged = false;
    bool operator==(const IsProfileDataChangedEvent&) const = default;
};
struct SaveProfileInfoEvent {
    ProfileSave save;
    bool operator==(const SaveProfileInfoEvent&) const = default;
};
using ProfileInformationEvent =
    std::variant<GetProfileInformationsEvent, IsProfileDataChangedEvent, SaveProfileInfoEvent>;

struct ProfileInitial {
    bool operator==(const ProfileInitial&) const = default;
};
struct ProfileInformationLoadingState {
    bool operator==(const ProfileInformationLoadingState&) const = default;
};
struct ProfileLoadedState {
    std::optional<QList<UserNameFormatModel>> nameFormats;
    std::optional<UserModel> userModel;
    std::optional<QList<UserNameFormatModel>> titles;
    bool isProfileDataChanged = false;

    ProfileLoadedState copyWith(std::optional<UserModel> user, bool changed) const
    {
        ProfileLoadedState next = *this;
        next.userModel = std::move(user);
        next.isProfileDataChanged = changed;
        return next;
    }
    // The user record counts with every field: a saved profile edit is a new state.
    bool operator==(const ProfileLoadedState& other) const;
};
using ProfileInformationState =
    std::variant<ProfileInitial, ProfileInformationLoadingState, ProfileLoadedState>;

class ProfileInformationBloc
    : public Bloc<ProfileInformationBloc, ProfileInformationState, ProfileInformationEvent>,
      public ProfileChanges {
    Q_OBJECT
public:
    // The station home whose app bar shows the user's name.
    enum class HomeTarget { homeBloc, embeddingHomeBloc, verificationHomeBloc, microtomyHomeBloc, caseAssemblyHomeBloc };
    static HomeTarget homeFor(ModuleName station);

    static inline const QString kSaved = QStringLiteral("Data saved successfully");
    static inline const QString kSaveFailed = QStringLiteral("Failed to save data");

    explicit ProfileInformationBloc(ProfileInformationRepo& repo, QObject* parent = nullptr);

    QCoro::Task<> on(GetProfileInformationsEvent event);
    void on(IsProfileDataChangedEvent event);
    QCoro::Task<> on(SaveProfileInfoEvent event);

    const ProfileLoadedState* loaded() const { return std::get_if<ProfileLoadedState>(&state()); }
    bool isProfileDataChanged() const override { return loaded() && loaded()->isProfileDataChanged; }
    void setProfileDataChanged(bool changed) override { add(IsProfileDataChangedEvent{changed}); }

signals:
    // After a save: the home of the stored station shows the new record in its app bar.
    void appbarRefresh(ProfileInformationBloc::HomeTarget target, const UserModel& user);

private:
    QCoro::Task<std::optional<UserModel>> storedUser();

    ProfileInformationRepo& m_repo;
};
