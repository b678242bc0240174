#include "utils/DateTimeUtils.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

namespace {

std::optional<QString> g_userZone;
std::optional<QString> g_applicationZone;

// A Windows zone name, any letter case, to the zone's rules.
std::optional<QTimeZone> zoneFor(const QString& windowsName)
{
    static const QHash<QString, QByteArray> laboratoryZones{
        {QStringLiteral("eastern standard time"), "America/New_York"},
        {QStringLiteral("central standard time"), "America/Chicago"},
        {QStringLiteral("mountain standard time"), "America/Denver"},
        {QStringLiteral("us mountain standard time"), "America/Phoenix"},
        {QStringLiteral("pacific standard time"), "America/Los_Angeles"},
        {QStringLiteral("alaskan standard time"), "America/Anchorage"},
        {QStringLiteral("hawaiian standard time"), "Pacific/Honolulu"},
        // Qt lists no IANA zone whose Windows name is "UTC".
        {QStringLiteral("utc"), "UTC"},
    };
    // Every other Windows name Qt knows, keyed in lower case: names are stored lower-cased and
    // Qt's own look-up is case-sensitive ("US Eastern Standard Time", "UTC").
    static const QHash<QString, QByteArray> windowsZones = [] {
        QHash<QString, QByteArray> zones;
        for (const QByteArray& ianaId : QTimeZone::availableTimeZoneIds()) {
            const QByteArray windowsId = QTimeZone::ianaIdToWindowsId(ianaId);
            if (!windowsId.isEmpty())
                zones.insert(QString::fromLatin1(windowsId).toLower(),
                             QTimeZone::windowsIdToDefaultIanaId(windowsId));
        }
        return zones;
    }();
    const QString wanted = windowsName.trimmed().toLower();
    QByteArray iana = laboratoryZones.value(wanted);
    if (iana.isEmpty())
        iana = windowsZones.value(wanted);
    const QTimeZone zone(iana);
    return iana.isEmpty() || !zone.isValid() ? std::nullopt : std::optional<QTimeZone>(zone);
}

} // namespace

namespace Utils {

void setTimeZones(const QString& userTimeZone, const QString& applicationTimeZone)
{
    g_userZone = userTimeZone.toLower();
    g_applicationZone = applicationTimeZone.toLower();
}

void clearTimeZones()
{
    g_userZone.reset();
    g_applicationZone.reset();
}

std::optional<QString> userTimeZone()
{
    return g_userZone;
}

std::optional<QString> applicationTimeZone()
{
    return g_applicationZone;
}

int timeConversion(const QString& fromZone, const QString& toZone, const QDateTime& at)
{
    if (fromZone == toZone)
        return 0;
    const auto from = zoneFor(fromZone);
    const auto to = zoneFor(toZone);
    if (!from || !to)
        return 0;
    return (to->offsetFromUtc(at) - from->offsetFromUtc(at)) / 60;
}

QString getConvertedDateTime(const QString& text)
{
    if (text.isEmpty() || !g_userZone || !g_applicationZone)
        return text;
    // Date and time are read apart so the machine's own zone never adjusts the wall-clock value.
    const qsizetype gap = text.indexOf(u' ');
    const QDate date = QLocale::c().toDate(text.left(gap), QStringLiteral("yyyy-MM-dd"));
    // Fractions of a second (upload records carry them) go with the seconds, which are not shown.
    static const QRegularExpression fraction(QStringLiteral("^(\\d{2}:\\d{2}:\\d{2})\\.\\d{1,9}$"));
    QString clock = text.mid(gap + 1);
    if (const QRegularExpressionMatch m = fraction.match(clock); m.hasMatch())
        clock = m.captured(1);
    const QTime time = QLocale::c().toTime(clock, QStringLiteral("HH:mm:ss"));
    if (gap < 0 || !date.isValid() || !time.isValid())
        return text;

    QDateTime shown(date, time, QTimeZone::utc());
    const auto from = zoneFor(*g_applicationZone);
    const auto to = zoneFor(*g_userZone);
    if (from && to && *g_applicationZone != *g_userZone) {
        const QDateTime inUserZone = QDateTime(date, time, *from).toTimeZone(*to);
        shown = QDateTime(inUserZone.date(), inUserZone.time(), QTimeZone::utc());
    }
    return QLocale::c().toString(shown, QStringLiteral("MM/dd/yyyy hh:mm AP"));
}

QString formatInUserZone(const QDateTime& at)
{
    const std::optional<QTimeZone> zone = g_userZone ? zoneFor(*g_userZone) : std::nullopt;
    const QDateTime shown = zone ? at.toTimeZone(*zone) : at.toLocalTime();
    return QLocale::c().toString(shown, QStringLiteral("MM/dd/yyyy hh:mm AP"));
}

} // namespace Utils
