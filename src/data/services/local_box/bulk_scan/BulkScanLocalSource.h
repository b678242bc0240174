#pragma once

// The local operations of bulk scanning on the encrypted "bulk_scan_box". Records are values:
// an entry is told apart by its box key. The source keeps the box's entries and indexes of
// them (label, scanned label, case, accession number, verified) in memory and writes every
// change through to the box, so a scan, a verification or a duplicate mark never reads the whole
// box. The writes run on a worker thread of the source, in the order issued; the memory copy
// changes at once. It is the box's only writer for the run.

#include "data/services/local_box/LocalBox.h"
#include "data/services/local_box/bulk_scan/BulkScanItem.h"

#include <QCoroTask>
#include <QHash>
#include <QMap>
#include <QSet>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class BulkBoxCompletion;
class BulkBoxWorker;
class QObject;

enum class BulkListGroupBy { byAll, byPathologist, byCase };

struct BulkEntry {
    QString key;
    BulkScanItem item;
    // The source's mark of this stored version of the entry, unique across every box and run:
    // two entries with the same non-zero stamp are the same record, told without comparing its
    // fields (a list of thousands is compared after every scan). 0 for a record not read from
    // the source; a copy whose item is changed is no longer that version. Not part of equality.
    quint64 stamp = 0;
    bool operator==(const BulkEntry& other) const { return key == other.key && item == other.item; }
    // Equal, and cheaply so for two copies of one stored version.
    bool sameAs(const BulkEntry& other) const
    {
        return (stamp != 0 && stamp == other.stamp) || *this == other;
    }
};

// A key, a relocatable record and a number: a list of thousands grows by moving bytes.
Q_DECLARE_TYPEINFO(BulkEntry, Q_RELOCATABLE_TYPE);

class BulkScanLocalSource {
public:
    using BoxFn = std::function<Box<BulkScanItem>&()>;
    using KeyFn = std::function<QString(const QString&)>;

    // The application's box and key function unless told otherwise (tests).
    explicit BulkScanLocalSource(BoxFn box = {}, KeyFn keyOf = {});
    // Waits for the writes still queued.
    ~BulkScanLocalSource();

    // Hears, on the source's thread, the labels of a write that did not reach the box.
    void setWriteFailed(std::function<void(const QStringList& labels)> handler)
    {
        m_onWriteFailed = std::move(handler);
    }
    // Blocks until every write issued so far is in the box (tests; reading the box itself).
    void waitForWrites();

    QList<BulkEntry> getAllBulkList() const;
    QList<BulkEntry> getVerifiedBulkList() const;
    QList<BulkEntry> getVerifiedListForListView(BulkListGroupBy groupBy, const QString& search) const;
    // The records whose label equals the text exactly, in box order.
    QList<BulkEntry> findItemsByLabelId(const QString& label) const;
    // The first record, in box order, whose label trimmed and lower-cased is `matchKey`.
    std::optional<BulkEntry> firstByMatchKey(const QString& matchKey) const;
    std::optional<BulkEntry> entry(const QString& key) const;
    // The verified records of a case, in box order.
    QList<BulkEntry> verifiedOfCase(qint64 caseId) const;
    int count() const { return int(m_mirror.items.size()); }
    int verifiedCount() const { return int(m_mirror.verified.size()); }

    // A new key for a label; `reserved` holds keys already handed out to a batch not yet written.
    QString generateUniqueKey(const QString& label, bool taken, const QSet<QString>& reserved = {}) const;

    // Adds the records in one write; false (nothing written) on any error.
    bool saveInitialSlides(const QList<BulkScanItem>& items);
    // Empties the box and writes the records in one transaction, keys and indexes made on the
    // worker; false (box and memory as they were) on error, and false with the box left empty
    // when it is emptied before the fill is done.
    QCoro::Task<bool> replaceAll(QList<BulkScanItem> items);
    // The key the record went under; throws BoxError when it could not be stored.
    QString addSingleBulkItemToBox(const BulkScanItem& item);
    // The record, marked verified, under the label's key or a suffixed one; nothing on error.
    std::optional<QString> addBarcodeMismatch(QString label, BulkScanItem item);
    // The record under `key` replaced; false when the box holds no such key.
    bool updateEntry(const QString& key, const BulkScanItem& item);
    // The written entry's key; nothing when the label has no records.
    std::optional<QString> updateSlideByLabelId(const QString& label, BulkScanItem item,
                                                bool markAsDigitelSlide = false);
    void updateRemainSlideCountInBoxList(const QString& accessionNumber);
    // The slide under `key` was verified and is not any more: its case counts one fewer, on that
    // slide and on the case's other slides not verified; slides verified earlier keep theirs.
    void uncountRemovedSlide(const QString& key);
    std::optional<QString> reverifyIsolatedSlide(const QString& label, const BulkScanItem& item);
    std::optional<QString> deleteVerifiedSlide(const QString& label, BulkScanItem item);
    void deleteDuplicateSlide(const QString& key);
    void reScanBarCodeMisMatch(const BulkScanItem& newItem, const QString& oldKey);
    void markSlideDuplicate(const QString& label);
    // The label is no longer scanned twice: its verified records lose the duplicate mark.
    void unmarkSlideDuplicate(const QString& label);
    // Every label verified more than once gets the duplicate mark on its verified records, every
    // label verified once loses it; only records whose mark changes are written. The labels
    // verified more than once.
    QSet<QString> markDuplicateLabels();
    void markSlideIsolate(bool isolated, qint64 caseId);
    void savePreviousStateReason(const QString& reason, const QString& label);
    // Every slide of the cases given (those an assignment was sent for) gets that pathologist.
    void markBulkAssign(qint64 pathAccountId, const QString& pathologist, qint64 pathUserId,
                        const QSet<qint64>& cases);
    void updateSlideAssign(bool assign, const QString& label, BulkScanItem fetched);
    void clearBulkListInBox();

private:
    struct Mirror {
        QMap<QString, BulkScanItem> items; // key order: the box's order
        QHash<QString, std::set<QString>> byLabel;
        QHash<QString, std::set<QString>> byMatchKey;
        QHash<qint64, std::set<QString>> byCase;
        QHash<QString, std::set<QString>> byAccession;
        std::set<QString> verified;
        struct Meta {
            // The creation time as milliseconds since the epoch, for ordering the verified list
            // without converting a date-time per comparison.
            std::optional<qint64> createdMs;
            quint64 stamp = 0;
        };
        QHash<QString, Meta> meta;
        // Every entry in box order, made once after a load and again only after a change.
        mutable std::optional<QList<BulkEntry>> all;
        // The verified list last shown, kept in step with every change: a state that asks again
        // for the same list gets the very same one, and a scan moves no more than its own entry.
        struct Listed {
            BulkListGroupBy groupBy;
            QString search;
            QString needle; // the search in lower case
            QList<BulkEntry> list;
        };
        mutable std::optional<Listed> listed;
        BulkEntry entryOf(const QString& key, const BulkScanItem& item) const
        {
            return {key, item, meta.value(key).stamp};
        }
        void index(const QString& key, const BulkScanItem& item);
        void unindex(const QString& key);
        QList<BulkEntry> entriesInOrder() const;
    };
    enum class Prefer { firstUnverified, sameSlide };
    std::optional<QString> storedEntryOf(const QString& label, const BulkScanItem& item, Prefer prefer,
                                         bool fallBackToFirst, BulkScanItem* preferred = nullptr) const;
    void write(const QList<std::pair<QString, BulkScanItem>>& entries);
    // Queues box work; a failure reports the labels given.
    void post(std::function<void(Box<BulkScanItem>&)> work, QStringList labels);
    void index(const QString& key, const BulkScanItem& item) { m_mirror.index(key, item); }
    void unindex(const QString& key) { m_mirror.unindex(key); }
    QList<BulkEntry> entriesOf(const std::set<QString>& keys) const;
    Box<BulkScanItem>& box() const;
    QString keyOf(const QString& text) const;

    BoxFn m_box;
    KeyFn m_keyOf;
    Mirror m_mirror;
    std::function<void(const QStringList&)> m_onWriteFailed;
    std::unique_ptr<QObject> m_context; // results come back to the source's thread through it
    std::unique_ptr<BulkBoxWorker> m_worker;
    // The fills still waiting for the worker's report: told when the source goes first.
    std::vector<std::weak_ptr<BulkBoxCompletion>> m_waiting;
    quint64 m_emptied = 0; // times the box was emptied: a fill begun before one is void
};
