#include "view/receiving_module/ReceivingAreaView.h"

#include "app/CorvaLog.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "utils/widgets/StyleProperty.h"
#include "view/image_popup/bloc/ImagePopUpBloc.h"
#include "view/receiving_module/OrderingFacilityList.h"
#include "view/receiving_module/ReceivingWidgets.h"
#include "view/receiving_module/SampleTypeWidgets.h"
#include "view/receiving_module/ScanReceiptWidget.h"
#include "view/receiving_module/bloc/ReceivingAreaBloc.h"
#include "view/receiving_module/bloc/ReceivingLayout.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ReceivingAreaView::ReceivingAreaView(const AccountCaseTypeConfig& config, const QString& trackingNumber,
                                     const QString& courier, QStackedWidget* stack)
    : QWidget(stack), m_config(config), m_trackingNumber(trackingNumber), m_courier(courier),
      m_area(CorvaLog::current().get<ReceivingAreaBloc>())
{
    setObjectName(u"receivingAreaView"_s);
    // The screen opens on the package its tracking number names, whatever the state holder kept.
    // Its look-ups are asked for first: Qt sends them when this turn ends, ahead of anything the
    // build queues.
    loadPackageDetails();
    // Joins its stack while still empty: a stack shows its first page at once, and would lay out
    // all the page holds at a size it never has.
    stack->addWidget(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages);
    m_blank = new QWidget(m_pages);
    m_pages->addWidget(m_blank);
    buildWidgets();
    connect(&m_area, &BlocBase::stateChanged, this, &ReceivingAreaView::render);
    render();
}

ReceivingAreaView::~ReceivingAreaView()
{
    // However the screen goes (Home and Finish reset it themselves; a sign-out or a screen
    // replaced does not), nothing of its package stays, and a reply still out for it finds nothing
    // to write into. A newer screen's package is left alone.
    if (m_load && m_load->holds()) {
        m_area.add(ResetBloc{});
        if (auto* images = CorvaLog::current().find<ImagePopUpBloc>())
            images->add(image_popup::ResetImagePopUpBlocEvent{});
    }
}

void ReceivingAreaView::buildWidgets()
{
    m_row = new QWidget(m_pages);
    m_row->setObjectName(u"receivingAreaRow"_s);
    auto* row = new QHBoxLayout(m_row);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(12);
    const QList<receiving::LayoutColumn> columns = receiving::parseLayout(m_config.jsonConfig);
    for (int c = 0; c < columns.size(); ++c) {
        auto* frame = new QFrame(m_row);
        frame->setObjectName(u"receivingColumn%1"_s.arg(c));
        frame->setProperty("flex", columns.at(c).flex);
        auto* stack = new QVBoxLayout(frame);
        stack->setContentsMargins(4, 4, 4, 4);
        for (const receiving::LayoutItem& item : columns.at(c).items) {
            switch (item.kind) {
            case receiving::ItemKind::facilityList:
                stack->addWidget(new OrderingFacilityList(item.model, frame), 1);
                break;
            case receiving::ItemKind::sampleTypes:
                stack->addWidget(new SampleTypeWidgets(item.model, m_courier, frame), 1);
                break;
            case receiving::ItemKind::receipts:
                stack->addWidget(new ScanReceiptWidget(item.model, frame), 1);
                break;
            case receiving::ItemKind::empty: {
                auto* gap = new QWidget(frame);
                gap->setObjectName(u"receivingEmptyItem"_s);
                stack->addWidget(gap, 1);
                break;
            }
            }
        }
        if (c == 1) {
            // Its border follows the selected facility: a property of its own sheet, so a change
            // restyles the frame alone, not everything in it.
            m_second = frame;
            frame->setProperty("bordered", false);
            frame->setStyleSheet(
                u"#receivingColumn1[bordered=\"true\"] { border: 2px solid #005A9E; border-radius: 12px; }"_s);
        }
        row->addWidget(frame, columns.at(c).flex);
    }
    m_pages->addWidget(m_row);
}

void ReceivingAreaView::loadPackageDetails()
{
    m_area.add(GetPackageDetails{m_trackingNumber, m_courier});
    m_load.emplace(m_area.bindLoad());
}

void ReceivingAreaView::render()
{
    const ReceivingAreaState& state = m_area.state();
    const ReceivingAreaLoaded* loaded = m_area.loaded();
    if (loaded && loaded->isReceivingCompleted && !m_completed) {
        m_completed = true;
        Utils::showSnackBar(kCompleted + m_trackingNumber);
        m_area.add(ResetBloc{});
        Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
        return;
    }
    if (loaded) {
        m_pages->setCurrentWidget(m_row);
    } else if (std::holds_alternative<ReceivingAreaErrordState>(state)) {
        // Built when first needed: a hidden page is still styled and measured with its stack.
        if (!m_error) {
            m_error = Utils::buildError(
                ReceivingAreaErrordState{}, [this] { loadPackageDetails(); }, m_pages);
            m_pages->addWidget(m_error);
        }
        m_pages->setCurrentWidget(m_error);
    } else {
        m_pages->setCurrentWidget(m_blank);
    }
    if (m_second) {
        const bool bordered = loaded && loaded->selectedPackage &&
                              !loaded->packageDetailsModel.packageLocationDetails.isEmpty();
        Utils::setStyleProperty(m_second, "bordered", bordered);
    }
}

#include "moc_ReceivingAreaView.cpp"
