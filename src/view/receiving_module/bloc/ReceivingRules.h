#pragma once

// The receiving station's pure rules: how counts are read, when a facility is incomplete, and
// the whole-list index rules of a package's facility entries.

#include "data/models/PackageDetailsModel.h"

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace receiving {

inline const QString kReceiptsMismatch =
    QStringLiteral("Sample type count and scanned receipt ID counts must match");
inline const QString kMandatoryMissing =
    QStringLiteral("Some required information is missing. Please fill in all mandatory fields");

// A count as held: a whole number, or a text holding one; anything else is no count.
std::optional<qint64> countValue(const QJsonValue& value);

// The one count reader of the station: the sum of the values that read as counts, and whether
// none of them differs from 0 (also true without sample types).
struct SampleCounts {
    qint64 total = 0;
    bool allZero = true;
};
SampleCounts readCounts(const QList<SampleTypes>& types);

// The sum of the counts whose type is "sample" in any letter case (text values included).
qint64 numberOfSpecimens(const QList<SampleTypes>& types);

qsizetype liveReceiptCount(const PackageLocationDetails& entry);

// The layout asks for receipts: its text, lower-cased, contains "scannedrecipients".
bool receiptCheckFor(const QString& jsonConfig);

// The save-time facility check: without receipts a facility fails when all its counts are zero;
// with receipts it passes only when not all zero and the total equals its live receipts.
bool isPackageHavingError(const PackageLocationDetails& entry, bool receiptCheck);

// True when some live entry of the package fails the check.
bool packageFails(const PackageDetailsModel& package, bool receiptCheck);

// The package without its removed facilities and receipts: what a package the back end does not
// hold yet is created with.
PackageDetailsModel withoutRemoved(const PackageDetailsModel& package);

// The whole-list index of the first live entry with that account id; nothing when none.
std::optional<int> liveIndexOf(const QList<PackageLocationDetails>& entries, qint64 facilityAccountId);

// "2024-05-01 09:03:07.123" (with three more digits of microseconds when they are not zero):
// the creation date of a new package.
QString createdDate(const QDateTime& now);

} // namespace receiving
