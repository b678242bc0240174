#pragma once

#include <QString>

// The two process-wide time-zone texts, lower-cased: the signed-in user's and the back end's.
// Storing the user sets them; the date conversion reads them.
namespace Utils {
QString userTimeZone();
QString applicationTimeZone();
void setUserTimeZone(const QString& zone);
void setApplicationTimeZone(const QString& zone);
} // namespace Utils
