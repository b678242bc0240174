#pragma once

#include <QString>

// What the landing pages need of the profile page's state holder: whether its loaded profile has
// unsaved edits, and the event that sets or clears that flag.
class ProfileChanges {
public:
    virtual ~ProfileChanges() = default;
    virtual bool isProfileDataChanged() const = 0;
    virtual void setProfileDataChanged(bool changed) = 0;
};

// Helpers shared by the station homes. The settings menu lives with the widgets
// (utils/widgets/LandingPageOverlay.h).
namespace LandingPageUtils {

// Leaving the profile page drops its unsaved edits and says so.
void showEditProfilePageChangesDiscardedAlert(ProfileChanges* profile);

// Scan-field validators: "" when the field holds something besides blanks, else the message.
QString validateAccNum(const QString& value);
QString validateMatrialId(const QString& value);
QString validateAccessionOrMatrial(const QString& value);

} // namespace LandingPageUtils
