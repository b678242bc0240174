#pragma once

// The verification work area's pure rules: the detail card laid out from the case type's
// configuration, what each field shows for the current jar, the jar cards, the counters and the
// Finish rule. The widgets only draw what these give.

#include "data/models/AccountCaseTypeConfig.h"
#include "data/models/FormFieldSetting.h"
#include "data/models/VerificationModels.h"
#include "view/verification_module/bloc/VerificationAreaBlocStates.h"

#include <QList>
#include <QString>
#include <optional>

namespace VerificationLayout {

inline const QString kSiteNotSubmitted = QStringLiteral("site not submitted");
inline const QString kMargins = QStringLiteral("margins");
inline const QString kNotAvailable = QStringLiteral("N/A");

enum class ItemKind { checkBox, keyValue, heading, empty };

struct Item {
    FormFieldSetting field;
    ItemKind kind = ItemKind::empty;
    bool operator==(const Item&) const = default;
};

// One row of the detail card: its fields side by side, in their order.
struct Row {
    QList<Item> items;
    bool operator==(const Row&) const = default;
};

// What the detail card holds: rows, the error panel alone, or nothing at all (the configuration
// is not JSON, so the whole area stays empty).
struct Layout {
    enum class Outcome { rows, error, nothing };
    Outcome outcome = Outcome::nothing;
    QList<Row> rows;
    bool operator==(const Layout&) const = default;
};

// The "desktop" entries of the configuration, each entry's "row" as one row (its first field
// alone when it holds one). No configuration, an entry without a "row" list, an empty "row" or
// a kind that is not one of the form field kinds (in any letter case) gives the error panel.
Layout jsondecode(const std::optional<AccountCaseTypeConfig>& config);

// A heading field: the jar's site name, "select" in any letter case replaced by a blank, for the
// key "sitename"; an empty text for any other key.
QString headingText(const QString& key, const VerificationJarInformation& jar);
// A key-value field's value by its key in any letter case; "N/A" for an unknown key and for an
// empty, blank or "null" text.
QString keyValueText(const QString& key, const VerificationJarInformation& jar);
// The "stains" heading is blue.
bool isStainsKey(const QString& key);
// A checkbox's tick, looked up by its heading: margins and site not submitted; others unticked.
bool checkBoxValue(const QString& heading, const VerificationJarInformation& jar);
bool isSiteNotSubmittedKey(const QString& key);
bool isMarginsKey(const QString& key);
// The site-not-submitted field is absent (its place in the row stays) when the organisation
// hides it for the case type.
bool checkBoxHidden(const QString& key, bool hideSiteNotSubmitted);

// A jar card's colour: grey for a site not submitted (even when verified), green when verified,
// light blue otherwise.
enum class JarColour { grey, green, lightBlue };
JarColour jarColour(const VerificationJarInformation& jar);
// "Jar(s) 1/2": verified jars over all jars (sites not submitted do not count as verified).
QString jarsHeader(const QList<VerificationJarInformation>& jars);
// The position of the jar a scanned label names (the part after the label's last delimiter,
// in any letter case), or none: an accession number opens on the first jar.
std::optional<int> scannedJarIndex(const QString& scanData, const CaseInfoModelVM& caseInfo,
                                   const QList<VerificationJarInformation>& jars);

// "0", the count up to 100, "99+" above.
QString counterText(qsizetype count);
// A bottom-bar badge: none at 0, the count up to 99, "99+" from 100.
std::optional<QString> badgeText(qint64 count);

// Finish shows on the work page when every jar is done and the case is not verified yet.
bool isAllJarVerified(int navBarIndex, const VerificationAreaLoaded& area);

} // namespace VerificationLayout
