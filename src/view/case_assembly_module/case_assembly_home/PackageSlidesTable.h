#pragma once

// The package's slides under the details page's search bar: a header row, then the slide rows,
// flat or in one card per case or physician. A row's move and delete icons call the page's
// handlers. The page builds a new table whenever the details, the search or the grouping change.

#include "data/models/SlidePackageModels.h"
#include "data/services/local_box/bulk_scan/BulkScanLocalSource.h"

#include <QWidget>
#include <functional>
#include <optional>

class PackageSlidesTable : public QWidget {
    Q_OBJECT
public:
    // The page's handlers of a row's icons: the package details and the row's slide.
    using SlideAction = std::function<void(const SlidePackageDetailsModel&, const PackageSlideModel&)>;

    PackageSlidesTable(const SlidePackageDetailsModel& details, const QString& search,
                       std::optional<BulkListGroupBy> groupBy, SlideAction onMove, SlideAction onDelete,
                       QWidget* parent = nullptr);

private:
    QWidget* slideRow(const PackageSlideModel& slide, QWidget* parent, int index);

    SlidePackageDetailsModel m_details;
    std::optional<QString> m_hidden;
    SlideAction m_onMove;
    SlideAction m_onDelete;
};
