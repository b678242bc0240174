/*
 * Keeps the bulk-scan records twice: in the encrypted box, written by a worker thread, and in a
 * memory mirror that answers reads at once. A typical edit finds records through the mirror's
 * indexes, changes copies and hands them to write(), which queues the box write and then updates
 * the mirror. replaceAll() instead builds a whole new mirror on the worker and swaps it in once
 * the fill is reported. Queued writes that fail come back through m_onWriteFailed.
 * clearBulkListInBox() raises m_emptied, by which a fill still under way learns that its result is
 * out of date.
 */
#include "data/services/local_box/bulk_scan/BulkScanLocalSource.h"

#include "data/services/local_box/LocalBoxService.h"
#include "data/services/local_box/LocalBoxes.h"
#include "data/services/local_box/bulk_scan/BulkBoxWorker.h"
#include "utils/Console.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QPointer>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <utility>

namespace {

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Labels that differ only in outer spaces or letter case share one match key: " AB-1 " and "ab-1"
// both give "ab-1". firstByMatchKey() looks up its text unchanged, so callers must pass it in this
// form.
QString matchKeyOf(const QString& label)
{
    return label.trimmed().toLower();
}

// Stamps are handed out on the user-interface thread and, while a box is filled, on the worker.
std::atomic<quint64> lastStamp{0};

// Whether the verified list searched for `needle` (lower case) shows the record.
bool shownUnder(const BulkScanItem& i, const QString& needle)
{
    return needle.isEmpty() || i.accessionNumber.contains(needle, Qt::CaseInsensitive) ||
           i.facilityName.contains(needle, Qt::CaseInsensitive) ||
           i.procedureName.contains(needle, Qt::CaseInsensitive) ||
           i.pathologist.contains(needle, Qt::CaseInsensitive);
}

// The pointer leads into the record itself and holds only as long as that record stays in place.
// Null means that the list is not grouped.
const QString* groupOf(const BulkScanItem& i, BulkListGroupBy groupBy)
{
    switch (groupBy) {
    case BulkListGroupBy::byPathologist:
        return &i.pathologist;
    case BulkListGroupBy::byCase:
        return &i.accessionNumber;
    case BulkListGroupBy::byAll:
        break;
    }
    return nullptr;
}

// A record's place in the list view: grouped lists by group key first (code-unit order), then
// newest first, records without a creation time after all others, then by key.
struct ListPlace {
    const QString* group = nullptr;
    // Milliseconds since the epoch, empty for a record without a creation time.
    std::optional<qint64> created;
    const QString* key = nullptr;
};

bool listedBefore(const ListPlace& a, const ListPlace& b)
{
    // Both places come from the same grouping, so testing one side for null is enough.
    if (a.group && *a.group != *b.group)
        return *a.group < *b.group;
    // Times of 200, 100 and none are listed in just that order: a record with a time precedes one
    // without, and never the other way round.
    if (a.created != b.created)
        return a.created && (!b.created || *a.created > *b.created);
    // Keys are unique, so two different records never tie and the order is the same on each sort.
    return *a.key < *b.key;
}

// Gives a record that is being added a creation time, since the list view sorts by it; a time
// already there is kept.
BulkScanItem withCreation(const BulkScanItem& item)
{
    return item.createdAt ? item.copy() : item.copyWith(QDateTime::currentDateTime());
}

} // namespace

// Both functions may be empty: box() then uses the application's open box and keyOf() its strict
// key encryption.
BulkScanLocalSource::BulkScanLocalSource(BoxFn box, KeyFn keyOf)
    : m_box(std::move(box)), m_keyOf(std::move(keyOf)), m_context(std::make_unique<QObject>()),
      m_worker(std::make_unique<BulkBoxWorker>())
{
}

// The order matters. The worker ends first, because its jobs use this object and the context; then
// the context goes, which is how a resumed fill sees that the source is gone; only then are the
// waiting fills woken.
BulkScanLocalSource::~BulkScanLocalSource()
{
    m_worker.reset(); // runs what is queued; its reports to the context are dropped with it
    // A fill waiting for its report would wait for ever, holding all it read: it is told now, and
    // finds the source gone when it goes on.
    m_context.reset();
    for (const std::weak_ptr<BulkBoxCompletion>& waiting : std::exchange(m_waiting, {}))
        if (const std::shared_ptr<BulkBoxCompletion> completion = waiting.lock())
            emit completion->finished();
    // Its thread has ended: the box may get another writer (the next source's worker).
    try {
        box().releaseWriter();
    } catch (...) {
        // The box is closed already.
    }
}

// Waits for the jobs alone. A failure report is queued to the context's thread, so it may arrive
// only after this returns.
void BulkScanLocalSource::waitForWrites()
{
    m_worker->waitForIdle();
}

// Queues one box write. The caller has moved on by the time it runs, so an error cannot be thrown
// to it: the error travels through the context, together with the labels of the records concerned.
void BulkScanLocalSource::post(std::function<void(Box<BulkScanItem>&)> work, QStringList labels)
{
    Box<BulkScanItem>* target = &box(); // throws, before anything changes, when the box is not open
    // A plain pointer: the destructor ends the worker before the context, so a job always finds
    // it; a QPointer read on the worker thread would race with the user-interface thread.
    QObject* context = m_context.get();
    m_worker->post([this, target, work = std::move(work), labels = std::move(labels), context] {
        try {
            work(*target);
        } catch (...) {
            const QString cause = Console::describe(std::current_exception());
            QMetaObject::invokeMethod(
                context,
                [this, labels, cause] {
                    Console::line(QStringLiteral("Error writing the bulk box: "), cause);
                    if (m_onWriteFailed)
                        m_onWriteFailed(labels);
                },
                Qt::QueuedConnection);
        }
    });
}

Box<BulkScanItem>& BulkScanLocalSource::box() const
{
    return m_box ? m_box() : LocalBoxes::bulkScanBox();
}

// replaceAll() calls this on the worker thread, so a function given as m_keyOf must be able to run
// there as well.
QString BulkScanLocalSource::keyOf(const QString& text) const
{
    return m_keyOf ? m_keyOf(text) : LocalBoxService::encryptKeyStrict(text);
}

// Enters a record in every index. It does not clear what an earlier state of the record left
// behind, so the key must be new or have gone through unindex() first.
void BulkScanLocalSource::Mirror::index(const QString& key, const BulkScanItem& item)
{
    // The cached full list is out of date now; getAllBulkList() builds it again when next asked.
    all.reset();
    items.insert(key, item);
    byLabel[item.slideSequenceLabel].insert(key);
    byMatchKey[matchKeyOf(item.slideSequenceLabel)].insert(key);
    byCase[item.caseId].insert(key);
    byAccession[item.accessionNumber].insert(key);
    if (item.isSlideVerified)
        verified.insert(key);
    Meta m;
    if (item.createdAt)
        m.createdMs = item.createdAt->toMSecsSinceEpoch();
    // Each indexing gives a new, higher stamp, even when the record's content is the same as
    // before.
    m.stamp = ++lastStamp;
    meta.insert(key, m);
    // The list last shown takes the record in its place: no new list of thousands per scan.
    if (listed && item.isSlideVerified && shownUnder(item, listed->needle)) {
        const ListPlace place{groupOf(item, listed->groupBy), m.createdMs, &key};
        // The search reads through a const reference, so it does not detach a list that callers
        // still share; only the insert below may copy it.
        const QList<BulkEntry>& list = std::as_const(listed->list);
        // The list is kept sorted by listedBefore(), so a binary search finds the place. In an
        // ungrouped list with times 300, 200 and 100, a record of 250 goes to index 1.
        const auto at = std::partition_point(list.cbegin(), list.cend(), [&](const BulkEntry& e) {
            return listedBefore({groupOf(e.item, listed->groupBy), meta.value(e.key).createdMs, &e.key},
                                place);
        });
        listed->list.insert(at - list.cbegin(), BulkEntry{key, item, m.stamp});
    }
}

// Undoes index() for one key, going by the stored record's label, case and accession number,
// because the record that replaces it may carry others. An unknown key changes nothing.
void BulkScanLocalSource::Mirror::unindex(const QString& key)
{
    const auto it = items.constFind(key);
    if (it == items.constEnd())
        return;
    all.reset();
    if (listed && verified.count(key)) {
        const QList<BulkEntry>& list = std::as_const(listed->list);
        for (qsizetype i = 0; i < list.size(); ++i)
            if (list.at(i).key == key) {
                listed->list.removeAt(i);
                break;
            }
    }
    // A set can stay behind empty in these indexes, so a lookup that finds one must still test it
    // before taking its first key.
    byLabel[it->slideSequenceLabel].erase(key);
    byMatchKey[matchKeyOf(it->slideSequenceLabel)].erase(key);
    byCase[it->caseId].erase(key);
    byAccession[it->accessionNumber].erase(key);
    verified.erase(key);
    meta.remove(key);
    // Removed last: the iterator points into this map, and the lines above still read the record
    // through it.
    items.remove(key);
}

// Stores new and changed records under their keys. The box write is queued first, because post()
// throws when the box is not open, and the mirror is then still unchanged. Unindexing before
// indexing means a changed label or case leaves no stale index entry; for a new key it does
// nothing.
void BulkScanLocalSource::write(const QList<std::pair<QString, BulkScanItem>>& entries)
{
    if (entries.isEmpty())
        return;
    QStringList labels;
    for (const auto& entry : entries)
        labels.append(entry.second.slideSequenceLabel);
    post([entries](Box<BulkScanItem>& b) { b.putAll(entries); }, labels);
    for (const auto& [key, item] : entries) {
        unindex(key);
        index(key, item);
    }
}

// The entries come out in key order, the order of the set, so "the first record" of a label means
// the one with the lowest key.
QList<BulkEntry> BulkScanLocalSource::entriesOf(const std::set<QString>& keys) const
{
    QList<BulkEntry> out;
    out.reserve(qsizetype(keys.size()));
    for (const QString& key : keys)
        out.append(m_mirror.entryOf(key, m_mirror.items.value(key)));
    return out;
}

QList<BulkEntry> BulkScanLocalSource::Mirror::entriesInOrder() const
{
    QList<BulkEntry> out;
    out.reserve(items.size());
    for (auto it = items.cbegin(); it != items.cend(); ++it)
        out.append(entryOf(it.key(), it.value()));
    return out;
}

// Though const, this fills a cache in the mirror. The list is implicitly shared, so repeated calls
// cost little until a record is indexed or unindexed.
QList<BulkEntry> BulkScanLocalSource::getAllBulkList() const
{
    if (!m_mirror.all)
        m_mirror.all = m_mirror.entriesInOrder();
    return *m_mirror.all;
}

QList<BulkEntry> BulkScanLocalSource::getVerifiedBulkList() const
{
    return entriesOf(m_mirror.verified);
}

QList<BulkEntry> BulkScanLocalSource::getVerifiedListForListView(BulkListGroupBy groupBy,
                                                                 const QString& search) const
{
    // The list last shown is kept in step with every change; another grouping or search is
    // sorted as references with their creation times, then copied once.
    if (m_mirror.listed && m_mirror.listed->groupBy == groupBy && m_mirror.listed->search == search)
        return m_mirror.listed->list;
    // Holds iterators and pointers into the mirror, so m_mirror.items must not change until the
    // records are copied out below.
    struct Ref {
        QMap<QString, BulkScanItem>::const_iterator it;
        ListPlace place;
        quint64 stamp = 0;
    };
    const QString needle = search.toLower();
    std::vector<Ref> refs;
    refs.reserve(m_mirror.verified.size());
    for (const QString& key : m_mirror.verified) {
        const auto it = m_mirror.items.constFind(key);
        // Skipped before sorting, so a narrow search sorts only what it shows.
        if (it == m_mirror.items.constEnd() || !shownUnder(*it, needle))
            continue;
        Ref ref{it, {groupOf(*it, groupBy), std::nullopt, &it.key()}, 0};
        if (const auto m = m_mirror.meta.constFind(key); m != m_mirror.meta.constEnd()) {
            ref.place.created = m->createdMs;
            ref.stamp = m->stamp;
        }
        refs.push_back(ref);
    }
    std::sort(refs.begin(), refs.end(),
              [](const Ref& a, const Ref& b) { return listedBefore(a.place, b.place); });
    QList<BulkEntry> list;
    list.reserve(qsizetype(refs.size()));
    for (const Ref& ref : refs)
        list.append({ref.it.key(), ref.it.value(), ref.stamp});
    // Just one view is remembered. From here on index() and unindex() keep it current, and a call
    // with another grouping or search replaces it.
    m_mirror.listed = Mirror::Listed{groupBy, search, needle, list};
    return list;
}

QList<BulkEntry> BulkScanLocalSource::findItemsByLabelId(const QString& label) const
{
    const auto it = m_mirror.byLabel.constFind(label);
    return it == m_mirror.byLabel.constEnd() ? QList<BulkEntry>() : entriesOf(*it);
}

QList<BulkEntry> BulkScanLocalSource::verifiedOfCase(qint64 caseId) const
{
    QList<BulkEntry> out;
    for (const QString& key : m_mirror.byCase.value(caseId))
        if (m_mirror.verified.count(key))
            out.append(m_mirror.entryOf(key, m_mirror.items.value(key)));
    return out;
}

// Several records may share a match key; the one with the lowest key is returned.
std::optional<BulkEntry> BulkScanLocalSource::firstByMatchKey(const QString& matchKey) const
{
    const auto it = m_mirror.byMatchKey.constFind(matchKey);
    if (it == m_mirror.byMatchKey.constEnd() || it->empty())
        return std::nullopt;
    return m_mirror.entryOf(*it->begin(), m_mirror.items.value(*it->begin()));
}

std::optional<BulkEntry> BulkScanLocalSource::entry(const QString& key) const
{
    const auto it = m_mirror.items.constFind(key);
    if (it == m_mirror.items.constEnd())
        return std::nullopt;
    return m_mirror.entryOf(key, *it);
}

// Gives the first record of a label the key made from the label alone, and a repeat the key made
// from the label, an underscore and a new UUID. `reserved` holds the keys of a batch that is not
// written yet, which the mirror cannot know about.
QString BulkScanLocalSource::generateUniqueKey(const QString& label, bool taken,
                                               const QSet<QString>& reserved) const
{
    // Records without a label would all get one and the same key and overwrite each other, so each
    // gets a key from a UUID.
    if (label.isEmpty())
        return keyOf(newUuid());
    if (!taken) {
        const QString own = keyOf(label);
        if (!m_mirror.items.contains(own) && !reserved.contains(own))
            return own;
    }
    return keyOf(label + QLatin1Char('_') + newUuid());
}

// Adds slides to those already held. A slide that is there already, or came earlier in the batch,
// is not dropped but stored again under a key of its own. The result covers only preparing and
// queuing; a failure on the worker is reported through m_onWriteFailed.
bool BulkScanLocalSource::saveInitialSlides(const QList<BulkScanItem>& items)
{
    try {
        QList<std::pair<QString, BulkScanItem>> pending;
        QSet<QString> reserved;
        QSet<QString> known; // label|case|slide of what the box and the batch hold
        // The zero characters keep the parts apart: without them, label A with case 1 and slide 23
        // would equal label A with case 12 and slide 3, both "A123".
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

// Replaces the box and the mirror without holding up the calling thread: the worker makes the
// keys, fills the box and builds a new mirror, while this coroutine is suspended until the report.
// It returns false when the box is not open, the fill failed, the source is gone or the box was
// emptied meanwhile, and in these cases it does not touch m_mirror.
QCoro::Task<bool> BulkScanLocalSource::replaceAll(QList<BulkScanItem> items)
{
    struct Outcome {
        bool ok = false;
        Mirror mirror;
    };
    // Shared without a lock: the worker fills it before it sends the report, and this coroutine
    // reads it only after being woken.
    auto outcome = std::make_shared<Outcome>();
    // Taken before the fill is queued, so a clearBulkListInBox() at any later moment makes the two
    // numbers differ.
    const quint64 emptied = m_emptied;
    auto completion = std::make_shared<BulkBoxCompletion>();
    // Fills that have ended leave dead references here; dropping them keeps the list from growing.
    std::erase_if(m_waiting, [](const std::weak_ptr<BulkBoxCompletion>& w) { return w.expired(); });
    m_waiting.push_back(completion);
    Box<BulkScanItem>* target = nullptr;
    try {
        target = &box();
    } catch (...) {
        co_return false;
    }
    // The worker only hands the report to the user-interface thread, through the context (see
    // post()); the completion is looked at there. The weak reference never ends the completion on
    // the worker thread.
    QObject* context = m_context.get();
    std::weak_ptr<BulkBoxCompletion> done = completion;
    // Keys, the stored form and the indexes of a whole laboratory's slides: all on the worker.
    m_worker->post([this, target, items = std::move(items), outcome, context, done] {
        try {
            QList<std::pair<QString, BulkScanItem>> pending;
            pending.reserve(items.size());
            QSet<QString> reserved;
            QSet<QString> known;
            for (const BulkScanItem& item : items) {
                const QString identity = item.slideSequenceLabel + QChar(0) + QString::number(item.caseId) +
                                         QChar(0) + QString::number(item.slideMaterialId);
                // Only the batch is compared. The stored records are about to be replaced, and the
                // mirror belongs to the other thread.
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
            // The box comes first: if this throws, ok stays false and the half-built result is
            // never swapped in.
            target->replaceAll(pending);
            for (const auto& [key, item] : pending)
                outcome->mirror.index(key, item);
            // Built here as well, so the first getAllBulkList() after the fill has nothing left to
            // copy.
            outcome->mirror.all = outcome->mirror.entriesInOrder();
            outcome->ok = true;
        } catch (...) {
            Console::line(QStringLiteral("Error filling the bulk box: "),
                          Console::describe(std::current_exception()));
        }
        QMetaObject::invokeMethod(
            context,
            [done] {
                if (const std::shared_ptr<BulkBoxCompletion> completion = done.lock())
                    emit completion->finished();
            },
            Qt::QueuedConnection);
    });
    // The completion's signal resumes this a turn after it fires: the source may be gone by then.
    const QPointer<QObject> alive = context;
    co_await qCoro(completion.get(), &BulkBoxCompletion::finished);
    // `alive` is tested before any member is read, because the source may no longer exist. The
    // outcome is held by the coroutine itself and can be read either way.
    if (!alive || !outcome->ok)
        co_return false;
    if (emptied != m_emptied) {
        // Emptied meanwhile (the bulk screen closed, the session ended): the emptying queued
        // after the fill undid it in the box, and the memory copy stays empty as well.
        m_worker->post([outcome = std::move(outcome)]() mutable { outcome.reset(); });
        co_return false;
    }
    // The old copy is freed on the worker too: a whole laboratory's slides take a while.
    auto old = std::make_shared<Mirror>(std::move(m_mirror));
    m_mirror = std::move(outcome->mirror);
    outcome.reset();
    m_worker->post([old = std::move(old)]() mutable { old.reset(); });
    co_return true;
}

// Any record with the same label makes it taken here, whatever its case or slide, so the new
// record gets a key of its own and overwrites nothing.
QString BulkScanLocalSource::addSingleBulkItemToBox(const BulkScanItem& item)
{
    const bool taken = !findItemsByLabelId(item.slideSequenceLabel).isEmpty();
    const QString key = generateUniqueKey(item.slideSequenceLabel, taken);
    write({{key, withCreation(item)}});
    return key;
}

// Stores the record as verified at once. The label passed in decides only the key, with the
// record's own label used when it is empty; later lookups by label go by the record's
// slideSequenceLabel, which is not changed. An empty result means that preparing or queuing
// failed.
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

// Finds the stored record that an incoming one stands for, among those with the given label.
// `prefer` decides whether the first record not verified is wanted or the one of the same case and
// slide. Nothing is returned when no record has the label.
std::optional<QString> BulkScanLocalSource::storedEntryOf(const QString& label, const BulkScanItem& item,
                                                          Prefer prefer, bool fallBackToFirst,
                                                          BulkScanItem* preferred) const
{
    const QList<BulkEntry> records = findItemsByLabelId(label);
    if (records.isEmpty())
        return std::nullopt;
    // The record with the lowest key stands unless the loop finds one that fits the preference.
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
    // One slide can be stored under several keys: the first of them in key order is returned,
    // while `preferred` receives the content of the chosen record.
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

// A key no longer in the mirror is refused, so a late edit cannot bring back a record that was
// removed.
bool BulkScanLocalSource::updateEntry(const QString& key, const BulkScanItem& item)
{
    if (!m_mirror.items.contains(key))
        return false;
    write({{key, item}});
    return true;
}

// Puts `item` in the place of the stored record, under the same key. The count is raised from the
// value in `item`, not from the stored one, so 3 is written as 4; with markAsDigitelSlide it is
// written unchanged.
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

// Raises the count on the slides of this accession number that are still waiting: with three
// slides at 0 of which one has just been verified, the other two go to 1. Verified slides keep the
// count they had.
void BulkScanLocalSource::updateRemainSlideCountInBoxList(const QString& accessionNumber)
{
    QList<std::pair<QString, BulkScanItem>> changed;
    const auto it = m_mirror.byAccession.constFind(accessionNumber);
    if (it == m_mirror.byAccession.constEnd())
        return;
    for (const QString& key : *it) {
        BulkScanItem item = m_mirror.items.value(key);
        if (item.isSlideVerified)
            continue;
        item.verifiedSlides += 1;
        changed.append({key, item});
    }
    // Called after the loop and not inside it, because write() changes the very set the loop
    // walks.
    write(changed);
}

// Lowers the count on the waiting slides after a verification is taken back. It reads the removed
// slide's record from the mirror, so it must run while that record is still there; an unknown key
// or a mismatch record changes nothing.
void BulkScanLocalSource::uncountRemovedSlide(const QString& key)
{
    const auto removed = m_mirror.items.constFind(key);
    if (removed == m_mirror.items.constEnd() || removed->isBarCodeMisMatch)
        return;
    const std::set<QString> keys = m_mirror.byAccession.value(removed->accessionNumber);
    // The case's count as it stands: on its slides not verified, which every verification raises;
    // with none left, on the latest verification (the removed slide's own when it was the last).
    std::optional<qint64> waiting;
    qint64 latest = removed->verifiedSlides;
    for (const QString& k : keys) {
        const BulkScanItem& item = m_mirror.items.value(k);
        if (k == key || item.isBarCodeMisMatch)
            continue;
        if (!item.isSlideVerified) {
            waiting = item.verifiedSlides;
            break;
        }
        latest = std::max(latest, item.verifiedSlides);
    }
    // A waiting slide at 5 gives 4. With none waiting, a removed slide at 3 and another verified
    // one at 2 give 3 - 1 = 2. The count never falls below 0.
    const qint64 count = std::max<qint64>(0, waiting.value_or(latest) - 1);
    QList<std::pair<QString, BulkScanItem>> changed;
    // The removed slide is not left out of this loop: if it is already stored as not verified, it
    // gets the new count too.
    for (const QString& k : keys) {
        BulkScanItem item = m_mirror.items.value(k);
        if (item.isSlideVerified || item.isBarCodeMisMatch || item.verifiedSlides == count)
            continue;
        item.verifiedSlides = count;
        changed.append({k, item});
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

// Removes no record: `item` is written back under the stored key without its verified and isolated
// marks, so the slide counts as waiting again. To take a record out, use deleteDuplicateSlide().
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

// Takes one record out of the box and the mirror. As in write(), the box job is queued first, so a
// closed box throws before the mirror changes; the label for a failure report must also be read
// before unindex() drops the record.
void BulkScanLocalSource::deleteDuplicateSlide(const QString& key)
{
    if (!m_mirror.items.contains(key))
        return;
    post([key](Box<BulkScanItem>& b) { b.remove(key); }, {m_mirror.items.value(key).slideSequenceLabel});
    unindex(key);
}

// The old record goes first, so that it is not among the matches when the new one looks for a free
// key or for a stored record with its label.
void BulkScanLocalSource::reScanBarCodeMisMatch(const BulkScanItem& newItem, const QString& oldKey)
{
    deleteDuplicateSlide(oldKey);
    if (newItem.isBarCodeMisMatch)
        addSingleBulkItemToBox(newItem);
    else
        updateSlideByLabelId(newItem.slideSequenceLabel, newItem);
}

// Marks each verified record of the label, including the one scanned first. Records still waiting
// are left alone.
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

// Writes only the records that carry the mark, so a label without duplicates causes no box write.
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

// Brings isDuplicateSlide in line with the verified records and returns the labels found more than
// once. With labels A, A and B, both A records are marked, B is unmarked and the result holds A.
// Only records whose mark changes are written, so a run with no change costs no box write.
QSet<QString> BulkScanLocalSource::markDuplicateLabels()
{
    // One walk over the verified records, with no copy of them: it runs after every validation.
    std::vector<QMap<QString, BulkScanItem>::const_iterator> records;
    records.reserve(m_mirror.verified.size());
    QHash<QString, int> counts;
    counts.reserve(qsizetype(m_mirror.verified.size()));
    for (const QString& key : m_mirror.verified) {
        const auto it = m_mirror.items.constFind(key);
        if (it == m_mirror.items.constEnd())
            continue;
        records.push_back(it);
        ++counts[it->slideSequenceLabel];
    }
    QSet<QString> duplicates;
    QList<std::pair<QString, BulkScanItem>> changed;
    for (const auto& it : records) {
        const bool duplicate = counts.value(it->slideSequenceLabel) > 1;
        if (duplicate)
            duplicates.insert(it->slideSequenceLabel);
        if (it->isDuplicateSlide != duplicate) {
            BulkScanItem item = *it;
            item.isDuplicateSlide = duplicate;
            changed.append({it.key(), item});
        }
    }
    // Must wait until the walk is over: the iterators in `records` point into the map that write()
    // changes.
    write(changed);
    return duplicates;
}

// Sets or lifts the isolation for a whole case at once, but only on its verified slides; those
// still waiting keep what they have.
void BulkScanLocalSource::markSlideIsolate(bool isolated, qint64 caseId)
{
    QList<std::pair<QString, BulkScanItem>> changed;
    for (const QString& key : m_mirror.byCase.value(caseId)) {
        BulkScanItem item = m_mirror.items.value(key);
        if (!item.isSlideVerified)
            continue;
        item.isIsolated = isolated;
        changed.append({key, item});
    }
    write(changed);
}

// The reason goes to each verified record with the label, since one label can have several.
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

// Applies to all records of the given cases, verified or not, in one write. The colours are
// cleared because they were set along with the earlier pathologist.
void BulkScanLocalSource::markBulkAssign(qint64 pathAccountId, const QString& pathologist, qint64 pathUserId,
                                         const QSet<qint64>& cases)
{
    QList<std::pair<QString, BulkScanItem>> entries;
    for (const qint64 caseId : cases)
        for (const QString& key : m_mirror.byCase.value(caseId)) {
            BulkScanItem item = m_mirror.items.value(key);
            item.pathologist = pathologist;
            item.pathUserId = pathUserId;
            item.pathAccountId = pathAccountId;
            item.pathologistFontColor.clear();
            item.pathologistBackgroundColor.clear();
            entries.append({key, item});
        }
    write(entries);
}

// Merges a newly fetched slide into the stored one. `assign` and the stored verified mark give
// four cases, and each decides what of the stored record survives; the rest comes from `fetched`.
// Without a record for the label nothing is written.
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
    // A verified slide keeps the run's own marks, which the back end does not know yet (the save
    // sends them), and its place in the list.
    const auto keepMarks = [&] {
        fetched.isDigitalSlide = stored.isDigitalSlide;
        fetched.isDuplicateSlide = stored.isDuplicateSlide;
        fetched.createdAt = stored.createdAt;
    };
    // Assigned and verified: the pathologist and the isolation state come from `fetched`, while
    // the verification, counts and marks of this run stay.
    if (assign && stored.isSlideVerified) {
        fetched.isSlideVerified = true;
        keepCounts();
        keepMarks();
    } else if (assign) {
        // The back end's count leaves out this run's verifications of the case, which the slide
        // counted while it waited.
        keepCounts();
    } else if (!stored.isSlideVerified) {
        fetched.pathologist.clear();
        fetched.pathologistBackgroundColor.clear();
        fetched.pathologistFontColor.clear();
        keepCounts();
    } else {
        // Unassigned but already verified: the slide stays verified and is now isolated as well.
        fetched.pathologist.clear();
        fetched.isSlideVerified = true;
        fetched.isIsolated = true;
        keepCounts();
        keepMarks();
        // "Unassign and Isolate" stored its reason just before this re-read.
        fetched.isolateReason = stored.isolateReason;
    }
    write({{*key, fetched}});
}

// Empties the box and the mirror. The mirror is empty as soon as this returns, the box once the
// worker gets to the job.
void BulkScanLocalSource::clearBulkListInBox()
{
    ++m_emptied;
    // Queued behind any fill still under way, so the box ends up empty whatever that fill wrote.
    post([](Box<BulkScanItem>& b) { b.clear(); }, {});
    auto old = std::make_shared<Mirror>(std::move(m_mirror));
    // A moved-from mirror has no content to rely on, so a new one is put in its place.
    m_mirror = Mirror();
    // Freed on the worker, since destroying thousands of records here would hold up the calling
    // thread.
    m_worker->post([old = std::move(old)]() mutable { old.reset(); });
}
