#include "utils/LandingPageUtils.h"

#include "utils/Utils.h"

namespace {

QString requireText(const QString& value, const QString& message)
{
    return value.trimmed().isEmpty() ? message : QString();
}

} // namespace

namespace LandingPageUtils {

void showEditProfilePageChangesDiscardedAlert(ProfileChanges* profile)
{
    if (!profile || !profile->isProfileDataChanged())
        return;
    profile->setProfileDataChanged(false);
    Utils::showSnackBar(QStringLiteral("Changes Discarded")); // replaces the bar on show
}

QString validateAccNum(const QString& value)
{
    return requireText(value, QStringLiteral("Please enter accession number."));
}

QString validateMatrialId(const QString& value)
{
    return requireText(value, QStringLiteral("Please Scan Material ID."));
}

QString validateAccessionOrMatrial(const QString& value)
{
    return requireText(value, QStringLiteral("Please Scan Accession Number / Material ID."));
}

} // namespace LandingPageUtils
