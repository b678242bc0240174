#include "view/receiving_module/ReceivingViewStandIn.h"

#include "app/CorvaLog.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "view/receiving_module/ReceivingWidgets.h"
#include "view/receiving_module/bloc/ReceivingAreaBloc.h"
#include "view/receiving_module/bloc/ReceivingRules.h"
#include "view/widgets/BackAction.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ReceivingViewStandIn::ReceivingViewStandIn(const QString& trackingNumber, const QString& courier,
                                           QWidget* parent)
    : QWidget(parent), m_area(CorvaLog::current().get<ReceivingAreaBloc>()), m_trackingNumber(trackingNumber),
      m_courier(courier)
{
    setObjectName(u"receivingStandIn"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    QWidget* bar = Utils::blueAppBar(u"receivingStandInAppBar"_s, this);
    auto* row = static_cast<QHBoxLayout*>(bar->layout());
    row->addStretch(1);
    auto* back = new QPushButton(u"Back"_s, bar);
    back->setObjectName(u"receivingStandInBack"_s);
    back->setFocusPolicy(Qt::NoFocus);
    back->setStyleSheet(u"color: white; font-size: 18px; border: 1px solid white; padding: 4px 16px;"_s);
    connect(back, &QPushButton::clicked, this, [this] {
        m_area.add(ResetBloc{});
        Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
    });
    row->addWidget(back);
    row->addSpacing(16);
    column->addWidget(bar);

    m_body = new QStackedWidget(this);
    auto* page = new QWidget(m_body);
    auto* body = new QVBoxLayout(page);
    body->setContentsMargins(24, 24, 24, 24);
    m_title = new QLabel(page);
    m_title->setObjectName(u"receivingStandInTitle"_s);
    m_title->setStyleSheet(u"color: #005A9E; font-size: 24px; font-weight: 700;"_s);
    body->addWidget(m_title);
    m_facilities = new QListWidget(page);
    m_facilities->setObjectName(u"receivingStandInFacilities"_s);
    m_facilities->setFocusPolicy(Qt::NoFocus);
    m_facilities->setStyleSheet(u"font-size: 18px;"_s);
    body->addWidget(m_facilities, 1);
    m_body->addWidget(page);
    m_error = Utils::buildError(
        ReceivingAreaErrordState{}, [this] { load(); }, m_body);
    m_body->addWidget(m_error);
    column->addWidget(m_body, 1);

    installBackAction(this, [] {}); // the platform's back leaves the screen open
    connect(&m_area, &BlocBase::stateChanged, this, &ReceivingViewStandIn::render);
    if (!m_area.loaded())
        load();
    render();
}

void ReceivingViewStandIn::load()
{
    m_area.add(GetPackageDetails{m_trackingNumber, m_courier});
}

void ReceivingViewStandIn::render()
{
    m_body->setCurrentWidget(
        std::holds_alternative<ReceivingAreaErrordState>(m_area.state()) ? m_error : m_body->widget(0));
    const ReceivingAreaLoaded* loaded = m_area.loaded();
    m_facilities->clear();
    if (!loaded) {
        m_title->setText(m_trackingNumber + u" \u2014 "_s + m_courier);
        return;
    }
    const PackageDetailsModel& package = loaded->packageDetailsModel;
    m_title->setText(package.trackingNumber + u" \u2014 "_s + m_courier + u" \u2014 "_s +
                     (loaded->isExistingPackage ? u"package %1"_s.arg(package.packageId) : u"new package"_s));
    for (const PackageLocationDetails& entry : package.packageLocationDetails)
        if (!entry.isDeleted)
            m_facilities->addItem(u"%1 \u2014 %2 samples, %3 receipts"_s.arg(entry.facilityDisplayName)
                                      .arg(receiving::readCounts(entry.propertyTypes).total)
                                      .arg(receiving::liveReceiptCount(entry)));
}
