#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/BulkModeListModel.h"

#include "view/case_assembly_module/case_assembly_area/bloc/CaseAssemblyAreaBlocStates.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/BulkValidationRules.h"

namespace {

// A row of the new list, pointing into the records and groups it is made from.
struct Planned {
    int record = -1; // -1: a group header
    int group = -1;
    bool last = false;
};

} // namespace

BulkModeListModel::BulkModeListModel(QObject* parent) : QAbstractListModel(parent)
{
}

int BulkModeListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant BulkModeListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& r = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return r.header ? r.title : r.entry.item.slideSequenceLabel;
    case KeyRole:
        return r.header ? r.groupKey : r.entry.key;
    case IsHeaderRole:
        return r.header;
    case FailedCountRole:
        return failedCount(index.row());
    case ShimmerRole:
        return isShimmer(index.row());
    default:
        return {};
    }
}

int BulkModeListModel::failedCount(int index) const
{
    const Row& r = m_rows.at(index);
    return r.header ? 0 : bulkvalidation::failedButtonCount(r.entry.item, m_results);
}

bool BulkModeListModel::isShimmer(int index) const
{
    const Row& r = m_rows.at(index);
    return !r.header && m_validateIds.contains(r.entry.item.caseId);
}

int BulkModeListModel::rowOfLabel(const QString& label) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (!m_rows.at(i).header && m_rows.at(i).entry.item.slideSequenceLabel == label)
            return i;
    return -1;
}

void BulkModeListModel::setRecords(const QList<BulkEntry>& records, BulkListGroupBy groupBy,
                                   const QSet<qint64>& validateIds,
                                   const QMap<qint64, QList<ValidationResultModal>>& results)
{
    // Most states (a current slide, a validation starting or ending) keep the very same list.
    if (m_records.isSharedWith(records) && groupBy == m_groupBy) {
        updateContext(validateIds, results);
        return;
    }
    m_records = records;
    const QList<BulkModeGroupingInfo> groups = bulktable::groupItems(records, groupBy);
    // A flat list is its records row for row: nothing to plan for thousands of rows.
    const bool flat = groupBy == BulkListGroupBy::byAll;
    QList<Planned> plan;
    if (!flat) {
        plan.reserve(records.size() + groups.size());
        for (int g = 0; g < groups.size(); ++g) {
            plan.append({-1, g, false});
            const QList<int>& items = groups.at(g).items;
            for (int k = 0; k < items.size(); ++k)
                plan.append({items.at(k), g, k == items.size() - 1});
        }
    }
    const auto planned = [&](int i) { return flat ? Planned{i, -1, false} : plan.at(i); };
    const auto make = [&](const Planned& p) {
        Row r;
        if (p.record < 0) {
            const BulkModeGroupingInfo& g = groups.at(p.group);
            r.header = true;
            r.groupKey = g.key;
            r.title = bulktable::groupTitle(g);
            r.backgroundColor = g.backgroundColor;
            r.fontColor = g.fontColor;
            r.grouped = true;
        } else {
            r.entry = records.at(p.record);
            r.grouped = p.group >= 0;
            r.lastOfGroup = p.last;
        }
        return r;
    };
    // Compared in place, without building the new row: most rows are the same records.
    const auto same = [&](const Row& old, const Planned& p) {
        if (p.record < 0) {
            if (!old.header)
                return false;
            const BulkModeGroupingInfo& g = groups.at(p.group);
            return old.groupKey == g.key && old.title == bulktable::groupTitle(g) &&
                   old.backgroundColor == g.backgroundColor && old.fontColor == g.fontColor;
        }
        return !old.header && old.grouped == (p.group >= 0) && old.lastOfGroup == p.last &&
               old.entry.sameAs(records.at(p.record));
    };
    const auto sameIdentity = [&](const Row& old, const Planned& p) {
        if (p.record < 0)
            return old.header && old.groupKey == groups.at(p.group).key;
        return !old.header && old.entry.key == records.at(p.record).key;
    };

    const int oldCount = int(m_rows.size());
    const int newCount = flat ? int(records.size()) : int(plan.size());
    int prefix = 0;
    while (prefix < oldCount && prefix < newCount && same(m_rows.at(prefix), planned(prefix)))
        ++prefix;
    int suffix = 0;
    while (suffix < oldCount - prefix && suffix < newCount - prefix &&
           same(m_rows.at(oldCount - 1 - suffix), planned(newCount - 1 - suffix)))
        ++suffix;
    const int oldMiddle = oldCount - prefix - suffix;
    const int newMiddle = newCount - prefix - suffix;
    // Rows that stay the same record but changed are replaced where they are.
    int kept = 0;
    while (kept < oldMiddle && kept < newMiddle &&
           sameIdentity(m_rows.at(prefix + kept), planned(prefix + kept))) {
        m_rows[prefix + kept] = make(planned(prefix + kept));
        ++kept;
    }
    if (kept > 0)
        emit dataChanged(index(prefix), index(prefix + kept - 1));
    if (oldMiddle > kept) {
        beginRemoveRows({}, prefix + kept, prefix + oldMiddle - 1);
        m_rows.remove(prefix + kept, oldMiddle - kept);
        endRemoveRows();
    }
    if (newMiddle > kept) {
        beginInsertRows({}, prefix + kept, prefix + newMiddle - 1);
        QList<Row> added;
        added.reserve(newMiddle - kept);
        for (int i = prefix + kept; i < prefix + newMiddle; ++i)
            added.append(make(planned(i)));
        m_rows.insert(prefix + kept, added.size(), Row{});
        std::move(added.begin(), added.end(), m_rows.begin() + prefix + kept);
        endInsertRows();
    }

    const bool regrouped = groupBy != m_groupBy;
    m_groupBy = groupBy;
    if (!updateContext(validateIds, results) && regrouped && !m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
}

bool BulkModeListModel::updateContext(const QSet<qint64>& validateIds,
                                      const QMap<qint64, QList<ValidationResultModal>>& results)
{
    const auto sameVerdicts = [&] {
        if (m_results.isSharedWith(results))
            return true;
        if (m_results.keys() != results.keys())
            return false;
        for (auto it = results.cbegin(); it != results.cend(); ++it)
            if (!caseassembly::sameFindings(it.value(), m_results.value(it.key())))
                return false;
        return true;
    };
    if (validateIds == m_validateIds && sameVerdicts())
        return false;
    // The shimmer and the failed buttons are drawn from these: every shown row is drawn again.
    m_validateIds = validateIds;
    m_results = results;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
    return true;
}

#include "moc_BulkModeListModel.cpp"
