/*
 * Pure text and list helpers for the embedding home: they shape the user's names for the app bar,
 * clean scanned codes, and label, filter and group cassettes. They share no state and work on
 * copies, so they can be called in any order.
 */
#include "view/embedding_module/embedding_home/bloc/EmbeddingHomeRules.h"

#include <QStringList>

namespace EmbeddingHomeRules {

QString shortened(const QString& text)
{
    // The limit and the cut differ: 38 characters stay whole, while 39 become 34 plus three dots,
    // 37 in all.
    return text.size() > 38 ? text.left(34) + QStringLiteral("...") : text;
}

AppBarUser appBarUser(const UserModel& user)
{
    AppBarUser out;
    if (!user.formattedDisplayName.isEmpty()) {
        out.name = shortened(user.formattedDisplayName);
        out.nameToolTip = user.formattedDisplayName;
    } else {
        QStringList parts;
        // Empty parts are skipped so that a missing title or first name leaves no stray space in
        // the joined name.
        for (const QString& part : {user.title, user.firstName, user.lastName})
            if (!part.isEmpty())
                parts << part;
        out.name = parts.join(QLatin1Char(' '));
        out.nameToolTip = out.name;
    }
    if (!user.organizationName.isEmpty() &&
        user.organizationName.compare(QStringLiteral("null"), Qt::CaseInsensitive) != 0) {
        out.organization = shortened(user.organizationName);
        out.organizationToolTip = user.organizationName;
    }
    return out;
}

QString normalizeScannedCode(const QString& code)
{
    QString out = code;
    // A scan of " A:12_3 " becomes "A;12-3".
    out.replace(QLatin1Char(':'), QLatin1Char(';'));
    out.replace(QLatin1Char('_'), QLatin1Char('-'));
    return out.trimmed();
}

QString tileLabel(const CassetteDetailsModel& cassette)
{
    if (cassette.cassetteDisplayName.isEmpty() || cassette.cassetteDisplayName == QStringLiteral("null"))
        return cassette.cassetteLableId;
    return cassette.cassetteDisplayName;
}

QList<CassetteDetailsModel> filterCassettes(const QList<CassetteDetailsModel>& cassettes,
                                            const QString& filter)
{
    if (filter.isEmpty())
        return cassettes;
    const QString wanted = filter.toLower();
    QList<CassetteDetailsModel> out;
    for (const CassetteDetailsModel& c : cassettes)
        if (c.cassetteDisplayName.toLower().contains(wanted) || c.cassetteLableId.toLower().contains(wanted))
            out.append(c);
    return out;
}

QList<CassetteGroup> groupByJar(const QList<CassetteDetailsModel>& cassettes)
{
    QList<CassetteGroup> groups;
    QStringList jars;
    for (const CassetteDetailsModel& c : cassettes) {
        // jars and groups grow in step, so an index found in one is valid in the other. Labels J1,
        // J2, J1 give two groups, the first holding cassettes one and three; groups keep the order
        // of first appearance and take their title from their first cassette.
        const qsizetype at = jars.indexOf(c.sequenceLabel);
        if (at >= 0) {
            groups[at].cassettes.append(c);
            continue;
        }
        jars.append(c.sequenceLabel);
        groups.append(CassetteGroup{c.siteDisplayName, {c}});
    }
    return groups;
}

int pickerTileWidth(const QString& displayName)
{
    return displayName.size() <= 20 ? 250 : 300;
}

} // namespace EmbeddingHomeRules
