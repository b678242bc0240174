#pragma once

// Stand-ins for the case-assembly screens that later work builds: the Packages tab (the package
// list) and the bulk scan screen. Each names itself and leads back.

#include <QWidget>

class CaseAssemblyPackagesStandIn : public QWidget {
    Q_OBJECT
public:
    explicit CaseAssemblyPackagesStandIn(QWidget* parent = nullptr);
};

class CaseAssemblyBulkScanStandIn : public QWidget {
    Q_OBJECT
public:
    explicit CaseAssemblyBulkScanStandIn(const QString& firstScan, QWidget* parent = nullptr);
};
