#pragma once

// "Group By" with its floating list of "All", "Pathologist", "Case"; the button's text never
// changes.

#include "data/services/local_box/bulk_scan/BulkScanLocalSource.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLineEdit;
class QPushButton;

class GroupByDropdownPackageDetails : public QWidget {
    Q_OBJECT
public:
    explicit GroupByDropdownPackageDetails(std::function<void(BulkListGroupBy)> onChanged,
                                           QWidget* parent = nullptr);
    ~GroupByDropdownPackageDetails() override;

    // The search box that stands beside this button, in one look on every page that has the
    // pair: framed white, the button's height, a magnifier at its start.
    void styleSearchBeside(QLineEdit* search) const;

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
