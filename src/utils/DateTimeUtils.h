#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Back-end times arrive as wall-clock texts in the application's time zone; screens show them in
// the signed-in user's zone. Zone names are Windows names in lower case ("eastern standard time").
namespace Utils {

// The two process-wide zone texts. The session store sets them whenever it stores the signed-in
// user; until then both are unset and no time is converted.
void setTimeZones(const QString& userTimeZone, const QString& applicationTimeZone);
void clearTimeZones();
std::optional<QString> userTimeZone();
std::optional<QString> applicationTimeZone();

// Minutes to add to a wall-clock time in `fromZone` to get the wall-clock time in `toZone`, at the
// instant `at` (daylight saving counts). An unknown zone, or the same zone twice, gives 0.
int timeConversion(const QString& fromZone, const QString& toZone,
                   const QDateTime& at = QDateTime::currentDateTimeUtc());

// "yyyy-MM-dd HH:mm:ss" in the application's zone → "MM/dd/yyyy hh:mm AM" in the user's zone.
// Anything that cannot be converted comes back as given.
QString getConvertedDateTime(const QString& text);

// The instant `at` as "MM/dd/yyyy hh:mm AM" in the user's zone (the machine's zone when the
// user's zone is unknown).
QString formatInUserZone(const QDateTime& at);

} // namespace Utils
