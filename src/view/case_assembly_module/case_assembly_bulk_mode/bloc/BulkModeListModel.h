#pragma once

// The bulk slide list as rows of a model: one card per record, and with a grouping a header row
// before each group. A new list is compared with the rows shown, so only the rows that changed
// are replaced, inserted or removed: one more scan in a list of thousands touches one row (and
// its group's header), and the view paints only what is on screen.

#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/BulkModeTable.h"

#include <QAbstractListModel>

class BulkModeListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        KeyRole = Qt::UserRole + 1, // the record's box key; the group key for a header
        IsHeaderRole,
        FailedCountRole, // what the failed button shows; 0 for none
        ShimmerRole,     // the record's case is being validated
    };

    struct Row {
        bool header = false;
        BulkEntry entry;         // a card's record
        QString groupKey;        // a header's key ("N/A" for an empty one)
        QString title;           // a header's "key (n)"
        QString backgroundColor; // a header's colours
        QString fontColor;
        bool grouped = false;     // drawn inside a group's box
        bool lastOfGroup = false; // the box closes below this row
        bool operator==(const Row&) const = default;
    };

    explicit BulkModeListModel(QObject* parent = nullptr);

    // Shows `records` (in their order) grouped by `groupBy`, with the cases being validated and
    // the verdicts the cards draw from.
    void setRecords(const QList<BulkEntry>& records, BulkListGroupBy groupBy, const QSet<qint64>& validateIds,
                    const QMap<qint64, QList<ValidationResultModal>>& results);

    BulkListGroupBy groupBy() const { return m_groupBy; }
    const Row& row(int index) const { return m_rows.at(index); }
    int failedCount(int index) const;
    bool isShimmer(int index) const;
    // A card whose slide failed: drawn light red and raised.
    bool isFailedLook(int index) const { return failedCount(index) > 0; }
    // The row of the first card with this label; -1 when none is shown.
    int rowOfLabel(const QString& label) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    // Takes the validations and verdicts; true (and every row changed) when they differ.
    bool updateContext(const QSet<qint64>& validateIds,
                       const QMap<qint64, QList<ValidationResultModal>>& results);

    QList<BulkEntry> m_records; // the list last shown, to know it again
    QList<Row> m_rows;
    BulkListGroupBy m_groupBy = BulkListGroupBy::byAll;
    QSet<qint64> m_validateIds;
    QMap<qint64, QList<ValidationResultModal>> m_results;
};
