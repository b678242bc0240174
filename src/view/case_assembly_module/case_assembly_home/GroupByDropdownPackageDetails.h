#pragma once

// "Group By" with its floating list of "All", "Pathologist", "Case"; the button's text never
// changes.

#include "data/services/local_box/bulk_scan/BulkScanLocalSource.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <functional>

class QPushButton;

class GroupByDropdownPackageDetails : public QWidget {
    Q_OBJECT
public:
    explicit GroupByDropdownPackageDetails(std::function<void(BulkListGroupBy)> onChanged,
                                           QWidget* parent = nullptr);
    ~GroupByDropdownPackageDetails() override;

    bool isOpen() const;
    void toggle();
    void close();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    std::function<void(BulkListGroupBy)> m_onChanged;
    QPushButton* m_button = nullptr;
    QPointer<QFrame> m_list;
};
