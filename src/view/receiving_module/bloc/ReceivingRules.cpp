#include "view/receiving_module/bloc/ReceivingRules.h"

#include <cmath>
#include <limits>

namespace receiving {

namespace {
// Counts come from the back end: a sum never wraps around.
qint64 addCount(qint64 total, qint64 n)
{
    qint64 out = 0;
    if (__builtin_add_overflow(total, n, &out))
        return n > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return out;
}
} // namespace

std::optional<qint64> countValue(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9.0e15)
            return qint64(d);
        return std::nullopt;
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

SampleCounts readCounts(const QList<SampleTypes>& types)
{
    SampleCounts out;
    for (const SampleTypes& t : types) {
        const std::optional<qint64> n = countValue(t.value);
        if (!n)
            continue;
        out.total = addCount(out.total, *n);
        if (*n != 0)
            out.allZero = false;
    }
    return out;
}

qint64 numberOfSpecimens(const QList<SampleTypes>& types)
{
    qint64 total = 0;
    for (const SampleTypes& t : types)
        if (t.type.compare(QStringLiteral("sample"), Qt::CaseInsensitive) == 0)
            total = addCount(total, countValue(t.value).value_or(0));
    return total;
}

qsizetype liveReceiptCount(const PackageLocationDetails& entry)
{
    qsizetype n = 0;
    for (const ScannedRecipient& r : entry.scannedRecipients)
        if (!r.isDeleted)
            ++n;
    return n;
}

bool receiptCheckFor(const QString& jsonConfig)
{
    return jsonConfig.toLower().contains(QStringLiteral("scannedrecipients"));
}

bool isPackageHavingError(const PackageLocationDetails& entry, bool receiptCheck)
{
    const SampleCounts counts = readCounts(entry.propertyTypes);
    if (!receiptCheck)
        return counts.allZero;
    return counts.allZero || counts.total != liveReceiptCount(entry);
}

bool packageFails(const PackageDetailsModel& package, bool receiptCheck)
{
    for (const PackageLocationDetails& entry : package.packageLocationDetails)
        if (!entry.isDeleted && isPackageHavingError(entry, receiptCheck))
            return true;
    return false;
}

PackageDetailsModel withoutRemoved(const PackageDetailsModel& package)
{
    QList<PackageLocationDetails> entries;
    for (const PackageLocationDetails& entry : package.packageLocationDetails) {
        if (entry.isDeleted)
            continue;
        QList<ScannedRecipient> receipts;
        for (const ScannedRecipient& r : entry.scannedRecipients)
            if (!r.isDeleted)
                receipts.append(r);
        entries.append(entry.copyWith({.scannedRecipients = receipts}));
    }
    return package.copyWith({.packageLocationDetails = entries});
}

std::optional<int> liveIndexOf(const QList<PackageLocationDetails>& entries, qint64 facilityAccountId)
{
    for (int i = 0; i < entries.size(); ++i)
        if (!entries.at(i).isDeleted && entries.at(i).facilityAccountID == facilityAccountId)
            return i;
    return std::nullopt;
}

QString createdDate(const QDateTime& now)
{
    // QDateTime keeps milliseconds only: the microseconds are always zero here.
    return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

} // namespace receiving
