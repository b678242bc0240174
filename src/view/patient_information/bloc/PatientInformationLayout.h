#pragma once

// What the patient panel shows where: rows of fields with their headings, values, icons and
// shares of the row, built from the record. The widget only draws them.

#include "data/models/PatientModels.h"

#include <QList>
#include <QString>

namespace PatientInformationLayout {

enum class Icon { none, home, email, address, work, cellPhone };

struct Field {
    QString heading; // empty for a field without heading
    QString value;   // already "N/A" where the record has nothing
    Icon icon = Icon::none;
    int share = 1;
    bool spacer = false; // an empty place in the row
    bool operator==(const Field&) const = default;
};
using Row = QList<Field>;

// The icon of a heading, compared in lower case.
Icon iconFor(const QString& heading);
// The text, or "N/A" when it is absent, blank or "null".
QString shown(const QString& text);
// Two texts joined with one blank; "N/A" when both are empty.
QString joined(const QString& first, const QString& second);

QList<Row> demographics(const PatientInformationModel& patient);
// `withTypeCode` on the Secondary and Tertiary tabs only.
QList<Row> insurance(const InsuranceModel& insurance, bool withTypeCode);
QList<Row> guarantor(const PatientInformationModel& patient);

inline const QStringList kTabs{QStringLiteral("Primary"), QStringLiteral("Secondary"),
                               QStringLiteral("Tertiary"), QStringLiteral("Guarantor")};
// The tab pages take the measured height of the Primary page plus this.
inline constexpr int kTabExtraHeight = 38;

} // namespace PatientInformationLayout
