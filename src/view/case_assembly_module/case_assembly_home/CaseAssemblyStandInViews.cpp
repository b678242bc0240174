/*
 * Fills two plain pages with one centred line of text through a shared helper, which gives both
 * the same look and naming scheme. The bulk page also shows the scan it was opened with and offers
 * a button that leaves it.
 */
#include "view/case_assembly_module/case_assembly_home/CaseAssemblyStandInViews.h"

#include "utils/ThemeColors.h"
#include "utils/Utils.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The given name is also the prefix for the children: "caseAssemblyBulkStandIn" yields
// "caseAssemblyBulkStandInText" and "caseAssemblyBulkStandInBack". A renamed page therefore
// renames its label and button too.
void fill(QWidget* self, const QString& name, const QString& text, bool withBack)
{
    self->setObjectName(name);
    auto* column = new QVBoxLayout(self);
    column->setAlignment(Qt::AlignCenter);
    auto* label = new QLabel(text, self);
    label->setObjectName(name + QStringLiteral("Text"));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 20px;").arg(ThemeColor::brandBlue));
    column->addWidget(label);
    if (withBack) {
        auto* back = new QPushButton(QStringLiteral("Back"), self);
        back->setObjectName(name + QStringLiteral("Back"));
        // The page is the context object, so the connection ends with it.
        QObject::connect(back, &QPushButton::clicked, self, [] {
            Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
        });
        column->addWidget(back, 0, Qt::AlignHCenter);
    }
}

} // namespace

CaseAssemblyPackagesStandIn::CaseAssemblyPackagesStandIn(QWidget* parent) : QWidget(parent)
{
    fill(this, QStringLiteral("caseAssemblyPackagesStandIn"), QStringLiteral("Packages"), false);
}

CaseAssemblyBulkScanStandIn::CaseAssemblyBulkScanStandIn(const QString& firstScan, QWidget* parent)
    : QWidget(parent)
{
    fill(this, QStringLiteral("caseAssemblyBulkStandIn"), QStringLiteral("Bulk scanning: ") + firstScan,
         true);
}
