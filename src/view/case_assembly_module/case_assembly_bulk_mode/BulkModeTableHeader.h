#pragma once

// The bulk table's header row (BulkModeTableHeader): two empty cells over the status and the
// priority marker, the title of each shown column, an empty cell over the failed buttons. Its
// columns line up with the cards of the list it stands over, whatever that list's width.

#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/BulkModeTable.h"

#include <QPointer>
#include <QWidget>

class BulkModeTableHeader : public QWidget {
    Q_OBJECT
public:
    // `list` is the slide list below: the header takes the width of its rows.
    explicit BulkModeTableHeader(QWidget* list, QWidget* parent = nullptr);

    void setGroupBy(BulkListGroupBy groupBy);
    BulkListGroupBy groupBy() const { return m_groupBy; }
    // The shown titles in column order ("N/A" for a key without one).
    QStringList titles() const;
    // Column index to its rect, for the rows' width.
    QList<QRect> columnRects() const;

    QSize sizeHint() const override { return {800, 40}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int rowWidth() const;

    QPointer<QWidget> m_list;
    BulkListGroupBy m_groupBy = BulkListGroupBy::byAll;
};
