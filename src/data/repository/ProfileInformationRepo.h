#pragma once

// The signed-in user's profile: the look-up lists of the profile page, the city, state and zip
// search of its address fields, and the profile save.

#include "data/models/StateDropDownModel.h"
#include "data/models/UserModel.h"
#include "data/models/UserNameFormatModel.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

// What a profile save sends; every text already trimmed by the page.
struct ProfileSave {
    QString title;
    QString firstName;
    QString lastName;
    QString middleInitials;
    QString email;
    QString state;
    QString aliasName;
    QString eduQualification;
    QString initials;
    QString phone;
    QString fax;
    QString address1;
    QString address2;
    QString street;
    QString city;
    QString zip;
    QString userNameDisplayFormat;
    QString userNameGrossFormat;
    QString userNameReportFormat;
    QString npi;
    qint64 userId = -1;
    QString commonKey;
    QString userState;            // kept in the new user record
    QString formattedDisplayName; // kept in the new user record
    UserModel userModel;          // the fields not edited on the page come from here
    bool operator==(const ProfileSave&) const = default;
};

class ProfileInformationRepo {
public:
    static inline const QString kLookupPath = QStringLiteral("api/v2/masterdata/getlookupdata");
    static inline const QString kZipPath = QStringLiteral("api/v2/masterdata/getzipcodesloopkupdata");
    static inline const QString kSavePath = QStringLiteral("api/v2/saveprofileinformation");
    static inline const QString kNameFormatLookup = QStringLiteral("Name Format String");
    static inline const QString kTitleLookup = QStringLiteral("Title");

    virtual ~ProfileInformationRepo() = default;

    // The entries of a look-up list; an empty list when the server has none ("failure"),
    // nothing when there is no usable reply.
    virtual QCoro::Task<std::optional<QList<UserNameFormatModel>>> getUserNameFormat(QString lookupType);

    // One of the three is given. A city search keeps the first row of each city, a state search
    // the first row of each state, a zip search every row. Empty when nothing matches; nothing
    // when there is no usable reply.
    virtual QCoro::Task<std::optional<QList<StateDropDownModel>>>
    getStateDropDown(std::optional<QString> city, std::optional<QString> state, std::optional<QString> zip);

    // Saves the profile and, once the server took it, the new user record in the session store
    // (the old one deleted first). Nothing on any failure.
    virtual QCoro::Task<std::optional<UserModel>> saveProfileInfo(ProfileSave save);

    // The stored user record with the page's edits applied.
    static UserModel updatedUser(const ProfileSave& save);
};
