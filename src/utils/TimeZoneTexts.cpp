/*
 * Holds two process-wide texts, empty until set; the setters lower-case them, so readers must
 * compare with "utc", not "UTC".
 */
#include "utils/TimeZoneTexts.h"

namespace {
QString g_userTimeZone;
QString g_applicationTimeZone;
} // namespace

namespace Utils {

QString userTimeZone()
{
    return g_userTimeZone;
}

QString applicationTimeZone()
{
    return g_applicationTimeZone;
}

void setUserTimeZone(const QString& zone)
{
    g_userTimeZone = zone.toLower();
}

void setApplicationTimeZone(const QString& zone)
{
    g_applicationTimeZone = zone.toLower();
}

} // namespace Utils
