#include "data/services/local_box/bulk_scan/BulkScanLocalSource.h"

#include "data/services/local_box/LocalBoxService.h"
#include "data/services/local_box/LocalBoxes.h"

#include <QDateTime>
#include <QUuid>
#include <algorithm>

namespace {

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

BulkScanItem withCreation(const BulkScanItem& item)
{
    return item.createdAt ? item.copy() : item.copyWith(QDateTime::currentDateTime());
}

// Newest first; records without a creation time after all others.
bool newerFirst(const BulkEntry& a, const BulkEntry& b)
{
    if (a.item.createdAt && b.item.createdAt)
        return *a.item.createdAt > *b.item.createdAt;
    return a.item.createdAt.has_value() && !b.item.createdAt.has_value();
}

} // namespace

BulkScanLocalSource::BulkScanLocalSource(BoxFn box, KeyFn keyOf)
    : m_box(std::move(box)), m_keyOf(std::move(keyOf))
{
}

Box<BulkScanItem>& BulkScanLocalSource::box() const
{
    return m_box ? m_box() : LocalBoxes::bulkScanBox();
}

QString BulkScanLocalSource::keyOf(const QString& text) const
{
    return m_keyOf ? m_keyOf(text) : LocalBoxService::encryptKeyStrict(text);
}

void BulkScanLocalSource::index(const QString& key, const BulkScanItem& item)
{
    m_items.insert(key, item);
    m_byLabel[item.slideSequenceLabel].insert(key);
    m_byCase[item.caseId].insert(key);
    m_byAccession[item.accessionNumber].insert(key);
    if (item.isSlideVerified)
        m_verified.insert(key);
}

void BulkScanLocalSource::unindex(const QString& key)
{
    const auto it = m_items.constFind(key);
    if (it == m_items.constEnd())
        return;
    m_byLabel[it->slideSequenceLabel].erase(key);
    m_byCase[it->caseId].erase(key);
    m_byAccession[it->accessionNumber].erase(key);
    m_verified.erase(key);
    m_items.remove(key);
}

void BulkScanLocalSource::write(const QList<std::pair<QString, BulkScanItem>>& entries)
{
    if (entries.isEmpty())
        return;
    box().putAll(entries); // throws before the mirror changes
    for (const auto& [key, item] : entries) {
        unindex(key);
        index(key, item);
    }
}

QList<BulkEntry> BulkScanLocalSource::entriesOf(const std::set<QString>& keys) const
{
    QList<BulkEntry> out;
    out.reserve(qsizetype(keys.size()));
    for (const QString& key : keys)
        out.append({key, m_items.value(key)});
    return out;
}

QList<BulkEntry> BulkScanLocalSource::getAllBulkList() const
{
    QList<BulkEntry> out;
    out.reserve(m_items.size());
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        out.append({it.key(), it.value()});
    return out;
}

QList<BulkEntry> BulkScanLocalSource::getVerifiedBulkList() const
{
    return entriesOf(m_verified);
}

QList<BulkEntry> BulkScanLocalSource::getVerifiedListForListView(BulkListGroupBy groupBy,
                                                                 const QString& search) const
{
    QList<BulkEntry> list = getVerifiedBulkList();
    const QString needle = search.toLower();
    if (!needle.isEmpty())
        list.removeIf([&](const BulkEntry& e) {
            return !(e.item.accessionNumber.toLower().contains(needle) ||
                     e.item.facilityName.toLower().contains(needle) ||
                     e.item.procedureName.toLower().contains(needle) ||
                     e.item.pathologist.toLower().contains(needle));
        });
    if (groupBy == BulkListGroupBy::byAll) {
        std::stable_sort(list.begin(), list.end(), newerFirst);
        return list;
    }
    const auto group = [groupBy](const BulkEntry& e) {
        return groupBy == BulkListGroupBy::byPathologist ? e.item.pathologist : e.item.accessionNumber;
    };
    std::stable_sort(list.begin(), list.end(), [&](const BulkEntry& a, const BulkEntry& b) {
        const QString ga = group(a);
        const QString gb = group(b);
        if (ga != gb)
            return ga < gb; // code-unit order
        return newerFirst(a, b);
    });
    return list;
}

QList<BulkEntry> BulkScanLocalSource::findItemsByLabelId(const QString& label) const
{
    const auto it = m_byLabel.constFind(label);
    return it == m_byLabel.constEnd() ? QList<BulkEntry>() : entriesOf(*it);
}

QList<BulkEntry> BulkScanLocalSource::verifiedOfCase(qint64 caseId) const
{
    QList<BulkEntry> out;
    for (const QString& key : m_byCase.value(caseId))
        if (m_verified.count(key))
            out.append({key, m_items.value(key)});
    return out;
}

std::optional<BulkEntry> BulkScanLocalSource::entry(const QString& key) const
{
    const auto it = m_items.constFind(key);
    if (it == m_items.constEnd())
        return std::nullopt;
    return BulkEntry{key, *it};
}

QString BulkScanLocalSource::generateUniqueKey(const QString& label, bool taken,
                                               const QSet<QString>& reserved) const
{
    if (label.isEmpty())
        return keyOf(newUuid());
    if (!taken) {
        const QString own = keyOf(label);
        if (!m_items.contains(own) && !reserved.contains(own))
            return own;
    }
    return keyOf(label + QLatin1Char('_') + newUuid());
}

bool BulkScanLocalSource::saveInitialSlides(const QList<BulkScanItem>& items)
{
    try {
        QList<std::pair<QString, BulkScanItem>> pending;
        QSet<QString> reserved;
        QSet<QString> known; // label|case|slide of what the box and the batch hold
        const auto identity = [](const BulkScanItem& i) -> QString {
            return i.slideSequenceLabel + QChar(0) + QString::number(i.caseId) + QChar(0) +
                   QString::number(i.slideMaterialId);
        };
        for (const BulkScanItem& item : items) {
            bool taken = known.contains(identity(item));
            if (!taken)
                for (const BulkEntry& e : findItemsByLabelId(item.slideSequenceLabel))
                    if (e.item.caseId == item.caseId && e.item.slideMaterialId == item.slideMaterialId) {
                        taken = true;
                        break;
                    }
            // Keys are unique within the batch too.
            const QString key = generateUniqueKey(item.slideSequenceLabel, taken, reserved);
            reserved.insert(key);
            known.insert(identity(item));
            pending.append({key, withCreation(item)});
        }
        write(pending);
        return true;
    } catch (...) {
        return false;
    }
}

bool BulkScanLocalSource::replaceAll(const QList<BulkScanItem>& items)
{
    try {
        QList<std::pair<QString, BulkScanItem>> pending;
        QSet<QString> reserved;
        QSet<QString> known;
        for (const BulkScanItem& item : items) {
            const QString identity = item.slideSequenceLabel + QChar(0) + QString::number(item.caseId) +
                                     QChar(0) + QString::number(item.slideMaterialId);
            const bool taken = known.contains(identity);
            QString key;
            if (item.slideSequenceLabel.isEmpty())
                key = keyOf(newUuid());
            else if (!taken && !reserved.contains(keyOf(item.slideSequenceLabel)))
                key = keyOf(item.slideSequenceLabel);
            else
                key = keyOf(item.slideSequenceLabel + QLatin1Char('_') + newUuid());
            reserved.insert(key);
            known.insert(identity);
            pending.append({key, withCreation(item)});
        }
        box().replaceAll(pending);
        m_items.clear();
        m_byLabel.clear();
        m_byCase.clear();
        m_byAccession.clear();
        m_verified.clear();
        for (const auto& [key, item] : pending)
            index(key, item);
        return true;
    } catch (...) {
        return false;
    }
}

QString BulkScanLocalSource::addSingleBulkItemToBox(const BulkScanItem& item)
{
    const bool taken = !findItemsByLabelId(item.slideSequenceLabel).isEmpty();
    const QString key = generateUniqueKey(item.slideSequenceLabel, taken);
    write({{key, withCreation(item)}});
    return key;
}

std::optional<QString> BulkScanLocalSource::addBarcodeMismatch(QString label, BulkScanItem item)
{
    try {
        if (label.isEmpty())
            label = item.slideSequenceLabel;
        const bool taken = !findItemsByLabelId(label).isEmpty();
        const QString key = generateUniqueKey(label, taken);
        item.isSlideVerified = true;
        write({{key, taken ? item.copy() : item}});
        return key;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QString> BulkScanLocalSource::storedEntryOf(const QString& label, const BulkScanItem& item,
                                                          Prefer prefer, bool fallBackToFirst,
                                                          BulkScanItem* preferred) const
{
    const QList<BulkEntry> records = findItemsByLabelId(label);
    if (records.isEmpty())
        return std::nullopt;
    const BulkEntry* chosen = &records.first();
    for (const BulkEntry& e : records) {
        const bool match =
            prefer == Prefer::firstUnverified
                ? !e.item.isSlideVerified
                : e.item.caseId == item.caseId && e.item.slideMaterialId == item.slideMaterialId;
        if (match) {
            chosen = &e;
            break;
        }
    }
    for (const BulkEntry& e : records)
        if (e.item.caseId == chosen->item.caseId && e.item.slideMaterialId == chosen->item.slideMaterialId) {
            if (preferred)
                *preferred = chosen->item;
            return e.key;
        }
    if (!fallBackToFirst)
        return std::nullopt;
    if (preferred)
        *preferred = records.first().item;
    return records.first().key;
}

std::optional<QString> BulkScanLocalSource::updateSlideByLabelId(const QString& label, BulkScanItem item,
                                                                 bool markAsDigitelSlide)
{
    const std::optional<QString> key = storedEntryOf(label, item, Prefer::firstUnverified, true);
    if (!key)
        return std::nullopt;
    if (!markAsDigitelSlide)
        item.verifiedSlides += 1;
    write({{*key, item}});
    return key;
}

void BulkScanLocalSource::updateRemainSlideCountInBoxList(const QString& accessionNumber)
{
    QList<std::pair<QString, BulkScanItem>> changed;
    const auto it = m_byAccession.constFind(accessionNumber);
    if (it == m_byAccession.constEnd())
        return;
    for (const QString& key : *it) {
        BulkScanItem item = m_items.value(key);
        if (item.isSlideVerified)
            continue;
        item.verifiedSlides += 1;
        changed.append({key, item});
    }
    write(changed);
}

std::optional<QString> BulkScanLocalSource::reverifyIsolatedSlide(const QString& label,
                                                                  const BulkScanItem& item)
{
    const std::optional<QString> key = storedEntryOf(label, item, Prefer::sameSlide, false);
    if (key)
        write({{*key, item}});
    return key;
}

std::optional<QString> BulkScanLocalSource::deleteVerifiedSlide(const QString& label, BulkScanItem item)
{
    if (findItemsByLabelId(label).isEmpty())
        return std::nullopt;
    item.isSlideVerified = false;
    item.isIsolated = false;
    item.isolateReason.clear();
    const std::optional<QString> key = storedEntryOf(label, item, Prefer::sameSlide, false);
    if (key)
        write({{*key, item}});
    return key;
}

void BulkScanLocalSource::deleteDuplicateSlide(const QString& key)
{
    if (!m_items.contains(key))
        return;
    box().remove(key);
    unindex(key);
}

void BulkScanLocalSource::reScanBarCodeMisMatch(const BulkScanItem& newItem, const QString& oldKey)
{
    deleteDuplicateSlide(oldKey);
    if (newItem.isBarCodeMisMatch)
        addSingleBulkItemToBox(newItem);
    else
        updateSlideByLabelId(newItem.slideSequenceLabel, newItem);
}

void BulkScanLocalSource::markSlideDuplicate(const QString& label)
{
    QList<std::pair<QString, BulkScanItem>> changed;
    for (const BulkEntry& e : findItemsByLabelId(label))
        if (e.item.isSlideVerified) {
            BulkScanItem item = e.item;
            item.isDuplicateSlide = true;
            changed.append({e.key, item});
        }
    write(changed);
}

void BulkScanLocalSource::unmarkSlideDuplicate(const QString& label)
{
    QList<std::pair<QString, BulkScanItem>> changed;
    for (const BulkEntry& e : findItemsByLabelId(label))
        if (e.item.isSlideVerified && e.item.isDuplicateSlide) {
            BulkScanItem item = e.item;
            item.isDuplicateSlide = false;
            changed.append({e.key, item});
        }
    write(changed);
}

void BulkScanLocalSource::markSlideIsolate(bool isolated, qint64 caseId)
{
    QList<std::pair<QString, BulkScanItem>> changed;
    for (const QString& key : m_byCase.value(caseId)) {
        BulkScanItem item = m_items.value(key);
        if (!item.isSlideVerified)
            continue;
        item.isIsolated = isolated;
        changed.append({key, item});
    }
    write(changed);
}

void BulkScanLocalSource::savePreviousStateReason(const QString& reason, const QString& label)
{
    QList<std::pair<QString, BulkScanItem>> changed;
    for (const BulkEntry& e : findItemsByLabelId(label))
        if (e.item.isSlideVerified) {
            BulkScanItem item = e.item;
            item.overrideReason = reason;
            changed.append({e.key, item});
        }
    write(changed);
}

void BulkScanLocalSource::markBulkAssign(qint64 pathAccountId, const QString& pathologist, qint64 pathUserId)
{
    const auto assign = [&](BulkScanItem item) {
        item.pathologist = pathologist;
        item.pathUserId = pathUserId;
        item.pathAccountId = pathAccountId;
        item.pathologistFontColor.clear();
        item.pathologistBackgroundColor.clear();
        return item;
    };
    QSet<qint64> cases;
    QMap<QString, BulkScanItem> changed;
    for (const QString& key : m_verified) {
        changed.insert(key, assign(m_items.value(key)));
        cases.insert(m_items.value(key).caseId);
    }
    for (const qint64 caseId : cases)
        for (const QString& key : m_byCase.value(caseId))
            if (!changed.contains(key))
                changed.insert(key, assign(m_items.value(key)));
    QList<std::pair<QString, BulkScanItem>> entries;
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        entries.append({it.key(), it.value()});
    write(entries);
}

void BulkScanLocalSource::updateSlideAssign(bool assign, const QString& label, BulkScanItem fetched)
{
    BulkScanItem stored;
    const std::optional<QString> key = storedEntryOf(label, fetched, Prefer::sameSlide, true, &stored);
    if (!key)
        return;
    const auto keepCounts = [&] {
        fetched.slidesCount = stored.slidesCount;
        fetched.verifiedSlides = stored.verifiedSlides;
        fetched.overrideReason = stored.overrideReason;
    };
    if (assign && stored.isSlideVerified) {
        fetched.isSlideVerified = true;
        keepCounts();
    } else if (!assign && !stored.isSlideVerified) {
        fetched.pathologist.clear();
        fetched.pathologistBackgroundColor.clear();
        fetched.pathologistFontColor.clear();
        keepCounts();
    } else if (!assign) {
        fetched.pathologist.clear();
        fetched.isSlideVerified = true;
        fetched.isIsolated = true;
        keepCounts();
        // "Unassign and Isolate" stored its reason just before this re-read.
        fetched.isolateReason = stored.isolateReason;
    }
    write({{*key, fetched}});
}

void BulkScanLocalSource::clearBulkListInBox()
{
    box().clear();
    m_items.clear();
    m_byLabel.clear();
    m_byCase.clear();
    m_byAccession.clear();
    m_verified.clear();
}
