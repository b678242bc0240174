#pragma once

// What the embedding home and its blocks list show, decided without widgets.

#include "data/models/CassetteDetailsModel.h"
#include "data/models/UserModel.h"

#include <QList>
#include <QString>
#include <optional>

namespace EmbeddingHomeRules {

struct AppBarUser {
    QString name;                        // as shown (a long display name cut to 34 characters and "...")
    QString nameToolTip;                 // the whole name
    std::optional<QString> organization; // as shown; nothing when left out
    QString organizationToolTip;
};

// The user block of the app bar: the formatted display name, or the title and names joined by
// blanks when it is empty (never cut); the organisation unless empty or "null".
AppBarUser appBarUser(const UserModel& user);
// Longer than 38 characters: the first 34 followed by "...".
QString shortened(const QString& text);

// A code from the scanner listener: ":" becomes ";" and "_" becomes "-", then trimmed.
QString normalizeScannedCode(const QString& code);

// A tile of the blocks list: the display name, or the label when the name is empty or "null".
QString tileLabel(const CassetteDetailsModel& cassette);
// Cassettes whose display name or label contains the filter, ignoring case; all for an empty one.
QList<CassetteDetailsModel> filterCassettes(const QList<CassetteDetailsModel>& cassettes,
                                            const QString& filter);

// The cassette picker's groups: one per jar (`sequenceLabel`), in the order of each jar's first
// cassette, headed by that cassette's site name; the cassettes keep their order.
struct CassetteGroup {
    QString title;
    QList<CassetteDetailsModel> cassettes;
    bool operator==(const CassetteGroup&) const = default;
};
QList<CassetteGroup> groupByJar(const QList<CassetteDetailsModel>& cassettes);
// A picker tile's width: 250 for a display name of at most 20 characters, else 300.
int pickerTileWidth(const QString& displayName);

} // namespace EmbeddingHomeRules
