#include "view/case_assembly_module/case_assembly_home/PackageDetailsView.h"

#include "app/CorvaLog.h"
#include "data/SessionManager.h"
#include "utils/Async.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/LoadingIndicator.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/case_assembly_module/case_assembly/IsolateSlidesDialog.h"
#include "view/case_assembly_module/case_assembly_area/bloc/IsolationReasonsTemplateBloc.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/CaseAssemblyBulkBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyPackageBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyStandIns.h"
#include "view/case_assembly_module/case_assembly_home/bloc/EditPackageBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/PackageDetailsBloc.h"
#include "view/custom_dropdown/CustomDropdown.h"
#include "view/widgets/DynamicActionDialog.h"
#include "view/widgets/RadioSelectionDialog.h"
#include "view/widgets/SearchableSelectionPopup.h"
#include "view/widgets/bloc/CaseAssemblySelectionLink.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace packageslides;
using Utils::blueAppBar;
using Utils::priorityColor;
using Utils::showCommonLoadingIndicatorWidget;
using Utils::svgPixmap;

namespace {

const QString kFieldStyle = QStringLiteral(
    "QLineEdit { background: white; border: 1px solid #9E9E9E; border-radius: 6px; padding: 6px; }");

QLineEdit* field(const QString& name, const QString& hint, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(hint);
    edit->setStyleSheet(kFieldStyle);
    return edit;
}

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-weight: 600;"));
    return label;
}

QLabel* suggestion(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setContentsMargins(12, 8, 12, 8);
    return label;
}

QLabel* barText(const QString& name, QWidget* parent, int lines)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(lines > 1);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    label->setMaximumWidth(320);
    return label;
}

void setTextIfDifferent(QLineEdit* edit, const QString& text)
{
    if (edit->text() != text)
        edit->setText(text);
}

// A header or slide cell of the table; the grouping leaves some out.
QLabel* cell(const QString& text, QWidget* parent, const QString& name = {}, bool bold = false)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    if (bold)
        label->setStyleSheet(QStringLiteral("font-weight: 600;"));
    return label;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// GroupByDropdownPackageDetails

GroupByDropdownPackageDetails::GroupByDropdownPackageDetails(std::function<void(BulkListGroupBy)> onChanged,
                                                             QWidget* parent)
    : QWidget(parent), m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("packageGroupBy"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_button = new QPushButton(QStringLiteral("Group By  ▾"), this);
    m_button->setObjectName(QStringLiteral("packageGroupByButton"));
    m_button->setIcon(QIcon(
        svgPixmap(QStringLiteral("assets/case_assembly/group_by_dropdown_suffix_icon.svg"), QSize(18, 18))));
    m_button->setMinimumWidth(150);
    m_button->setStyleSheet(QStringLiteral("QPushButton { background: white; border: 1px solid #9E9E9E; "
                                           "border-radius: 6px; padding: 6px 10px; }"));
    connect(m_button, &QPushButton::clicked, this, &GroupByDropdownPackageDetails::toggle);
    row->addWidget(m_button);
}

GroupByDropdownPackageDetails::~GroupByDropdownPackageDetails()
{
    qApp->removeEventFilter(this);
    if (m_list)
        m_list->deleteLater();
}

bool GroupByDropdownPackageDetails::isOpen() const
{
    return m_list && m_list->isVisible();
}

void GroupByDropdownPackageDetails::toggle()
{
    if (isOpen()) {
        close();
        return;
    }
    QWidget* host = window();
    m_list = new QFrame(host);
    m_list->setObjectName(QStringLiteral("packageGroupByList"));
    m_list->setAttribute(Qt::WA_StyledBackground);
    m_list->setStyleSheet(
        QStringLiteral("#packageGroupByList { background: white; border: 1px solid #BDBDBD; }"
                       " QPushButton { border: none; border-bottom: 1px solid #E0E0E0;"
                       " text-align: left; padding: 8px 12px; background: white; }"));
    auto* column = new QVBoxLayout(m_list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (BulkListGroupBy value :
         {BulkListGroupBy::byAll, BulkListGroupBy::byPathologist, BulkListGroupBy::byCase}) {
        auto* option = new QPushButton(bulkenums::label(value), m_list);
        option->setObjectName(QStringLiteral("packageGroupByOption_") + bulkenums::label(value));
        connect(option, &QPushButton::clicked, this, [this, value] {
            close();
            if (m_onChanged)
                m_onChanged(value);
        });
        column->addWidget(option);
    }
    place();
    m_list->show();
    m_list->raise();
    m_button->setText(QStringLiteral("Group By  ▴"));
    qApp->installEventFilter(this);
}

void GroupByDropdownPackageDetails::close()
{
    qApp->removeEventFilter(this);
    if (m_list) {
        m_list->hide();
        m_list->deleteLater();
    }
    m_list.clear();
    m_button->setText(QStringLiteral("Group By  ▾"));
}

void GroupByDropdownPackageDetails::place()
{
    if (!m_list)
        return;
    const QPoint at = m_button->mapTo(window(), QPoint(0, m_button->height()));
    m_list->setFixedWidth(m_button->width());
    m_list->adjustSize();
    m_list->move(at);
}

bool GroupByDropdownPackageDetails::eventFilter(QObject* watched, QEvent* event)
{
    // A press outside the button and its list closes the list.
    if (event->type() == QEvent::MouseButtonPress && m_list) {
        auto* w = qobject_cast<QWidget*>(watched);
        const bool inside = w && (w == m_button || m_list->isAncestorOf(w) || w == m_list.data());
        if (w && !inside && w->isWindow() == false)
            QTimer::singleShot(0, this, [this] { close(); });
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// PackageDetailsView

PackageDetailsView::PackageDetailsView(Args args, QWidget* parent)
    : QWidget(parent), m_args(std::move(args)), m_details(CorvaLog::current().get<PackageDetailsBloc>()),
      m_edit(CorvaLog::current().get<EditPackageBloc>())
{
    setObjectName(QStringLiteral("packageDetailsView"));
    if (!m_args.row) {
        // The package's row of the list it was opened from, for a package without slides.
        for (const CaseAssemblyPackageModel& p :
             CorvaLog::current().get<CaseAssemblyPackageBloc>().state().packageList)
            if (p.packageId == m_args.packageId)
                m_args.row = p;
    }
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // App bar.
    QWidget* bar = blueAppBar(QStringLiteral("packageDetailsAppBar"), this);
    auto* barRow = qobject_cast<QHBoxLayout*>(bar->layout());
    if (!barRow) {
        barRow = new QHBoxLayout(bar);
    }
    barRow->setContentsMargins(16, 6, 16, 6);
    auto* idColumn = new QVBoxLayout;
    m_number = barText(QStringLiteral("packageDetailsNumber"), bar, 2);
    m_number->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 700; font-size: 18px; background: transparent;")
            .arg(Theme::commentYellow.name()));
    m_creator = barText(QStringLiteral("packageDetailsCreator"), bar, 1);
    idColumn->addWidget(m_number);
    idColumn->addWidget(m_creator);
    barRow->addLayout(idColumn);
    auto* line = new QFrame(bar);
    line->setFixedWidth(1);
    line->setStyleSheet(QStringLiteral("background: white;"));
    barRow->addWidget(line);
    m_receiverBox = new QWidget(bar);
    auto* receiverColumn = new QVBoxLayout(m_receiverBox);
    receiverColumn->setContentsMargins(8, 0, 8, 0);
    m_receiver = barText(QStringLiteral("packageDetailsReceiver"), m_receiverBox, 1);
    m_location = barText(QStringLiteral("packageDetailsLocation"), m_receiverBox, 1);
    m_locationLine = m_location;
    receiverColumn->addWidget(m_receiver);
    receiverColumn->addWidget(m_location);
    barRow->addWidget(m_receiverBox);
    barRow->addStretch(1);
    auto barButton = [bar](const QString& text, const QString& name) {
        auto* b = new QPushButton(text, bar);
        b->setObjectName(name);
        b->setFocusPolicy(Qt::NoFocus);
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 6px;"
                                        " padding: 8px 14px; font-weight: 600; }")
                             .arg(Theme::saveChip.name(), Theme::brandBlue.name()));
        return b;
    };
    auto* home = barButton(QStringLiteral("Home"), QStringLiteral("packageDetailsHome"));
    connect(home, &QPushButton::clicked, this, [this] { close(false); });
    barRow->addWidget(home);
    if (m_args.isSentSelected) {
        auto* revert = barButton(QStringLiteral("Revert"), QStringLiteral("packageDetailsRevert"));
        connect(revert, &QPushButton::clicked, this, [this] { send(false, true); });
        barRow->addWidget(revert);
    }
    auto* print = barButton(QStringLiteral("Print"), QStringLiteral("packageDetailsPrint"));
    barRow->addWidget(print);
    auto* save = barButton(QStringLiteral("Save"), QStringLiteral("packageDetailsSave"));
    connect(save, &QPushButton::clicked, this, [this] { send(true, false); });
    barRow->addWidget(save);
    if (!m_args.isSentSelected) {
        auto* sent = barButton(QStringLiteral("Mark as Sent"), QStringLiteral("packageDetailsMarkAsSent"));
        connect(sent, &QPushButton::clicked, this, [this] {
            if (!hasRequiredAddress(fields())) {
                Utils::showSnackBar(kAddressMandatory);
                return;
            }
            send(false, false);
        });
        barRow->addWidget(sent);
    }
    page->addWidget(bar);

    // Body states.
    auto* bodyHost = new QWidget(this);
    m_bodyStack = new QStackedLayout(bodyHost);
    m_loading = showCommonLoadingIndicatorWidget(bodyHost);
    m_loading->setObjectName(QStringLiteral("packageDetailsLoading"));
    m_bodyStack->addWidget(m_loading);
    m_errorBox = new QWidget(bodyHost);
    {
        auto* column = new QVBoxLayout(m_errorBox);
        column->addStretch(1);
        m_error = new QLabel(m_errorBox);
        m_error->setObjectName(QStringLiteral("packageDetailsError"));
        m_error->setAlignment(Qt::AlignCenter);
        m_error->setWordWrap(true);
        column->addWidget(m_error);
        auto* retry = new QPushButton(QStringLiteral("Retry"), m_errorBox);
        retry->setObjectName(QStringLiteral("packageDetailsRetry"));
        connect(retry, &QPushButton::clicked, this,
                [this] { m_details.add(FetchPackageDetails{m_args.packageId}); });
        column->addWidget(retry, 0, Qt::AlignHCenter);
        column->addStretch(1);
    }
    m_bodyStack->addWidget(m_errorBox);
    m_empty = new QLabel(kNoDetails, bodyHost);
    m_empty->setObjectName(QStringLiteral("packageDetailsEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_bodyStack->addWidget(m_empty);

    auto* scroll = new QScrollArea(bodyHost);
    scroll->setObjectName(QStringLiteral("packageDetailsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_content = new QWidget(scroll);
    m_content->setObjectName(QStringLiteral("packageDetailsContent"));
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(16, 16, 16, 16);
    content->setSpacing(16);

    // Shipping card: three columns, the middle one twice as wide.
    auto* card = new QFrame(m_content);
    card->setObjectName(QStringLiteral("packageShippingCard"));
    card->setStyleSheet(QStringLiteral("#packageShippingCard { background: white; border: 1px solid #E0E0E0;"
                                       " border-radius: 8px; }"));
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setSpacing(24);
    auto* first = new QVBoxLayout;
    first->addWidget(caption(QStringLiteral("Recipient"), card));
    m_recipient = field(QStringLiteral("packageRecipient"), QString(), card);
    first->addWidget(m_recipient);
    first->addWidget(caption(QStringLiteral("Delivery Location"), card));
    {
        TextFieldConfiguration config;
        config.objectName = QStringLiteral("packageDeliveryLocation");
        config.styleSheet = kFieldStyle;
        m_deliveryLocation = Utils::commonCustomDropDownWidget(
            [](const QVariant& item, QWidget* parent) -> QWidget* {
                return suggestion(item.value<ReadingLocationModel>().accountName, parent);
            },
            [this](const QVariant& item) {
                const QString name = item.value<ReadingLocationModel>().accountName;
                const QList<ReadingLocationModel>& all = m_details.state().deliveryLocations;
                if (all.isEmpty())
                    return;
                ReadingLocationModel chosen = all.first();
                for (const ReadingLocationModel& l : all)
                    if (l.accountName == name) {
                        chosen = l;
                        break;
                    }
                m_deliveryLocation->setText(name);
                m_deliveryLocation->lineEdit()->clearFocus();
                m_picks.deliveryLocationId = chosen.accountId;
                // The location's address replaces the package's, so its address id no longer holds.
                m_picks.addressId = 0;
                m_address1->setText(chosen.address1);
                m_address2->setText(chosen.address2);
                m_zip->setText(chosen.zip);
                m_city->setText(chosen.city);
                m_state->setText(chosen.state);
                m_details.add(FetchAdditionalAddresses{chosen.accountId});
            },
            true,
            [this](QString text) -> QCoro::Task<QVariantList> {
                QVariantList items;
                const QString needle = text.toLower();
                for (const ReadingLocationModel& l : m_details.state().deliveryLocations)
                    if (needle.isEmpty() || l.accountName.toLower().contains(needle))
                        items.append(QVariant::fromValue(l));
                co_return items;
            },
            config, false, false, false, 0, card);
    }
    first->addWidget(m_deliveryLocation);
    first->addStretch(1);
    cardRow->addLayout(first, 1);

    auto* second = new QVBoxLayout;
    auto* addressHead = new QHBoxLayout;
    auto* addressCaption = new QLabel(
        QStringLiteral("<b>Address</b><span style=\"color:%1\"> *</span>").arg(Theme::mandatoryRed.name()),
        card);
    addressHead->addWidget(addressCaption);
    addressHead->addStretch(1);
    m_selectAddress = new QPushButton(QStringLiteral("Select Address"), card);
    m_selectAddress->setObjectName(QStringLiteral("packageSelectAddress"));
    m_selectAddress->setIcon(
        QIcon(svgPixmap(QStringLiteral("assets/case_assembly/location.svg"), QSize(18, 18))));
    m_selectAddress->setFlat(true);
    m_selectAddress->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(Theme::brandBlue.name()));
    connect(m_selectAddress, &QPushButton::clicked, this, &PackageDetailsView::selectAddress);
    addressHead->addWidget(m_selectAddress);
    second->addLayout(addressHead);
    m_address1 = field(QStringLiteral("packageAddress1"), QStringLiteral("Address line 1 *"), card);
    m_address2 = field(QStringLiteral("packageAddress2"), QStringLiteral("Address line 2"), card);
    second->addWidget(m_address1);
    second->addWidget(m_address2);
    auto* zipRow = new QHBoxLayout;
    m_zip = field(QStringLiteral("packageZip"), QStringLiteral("Zip *"), card);
    m_city = field(QStringLiteral("packageCity"), QStringLiteral("City *"), card);
    m_state = field(QStringLiteral("packageState"), QStringLiteral("State *"), card);
    zipRow->addWidget(m_zip);
    zipRow->addWidget(m_city);
    zipRow->addWidget(m_state);
    second->addLayout(zipRow);
    cardRow->addLayout(second, 2);

    auto* third = new QVBoxLayout;
    third->addWidget(caption(QStringLiteral("Tracking#"), card));
    m_tracking = field(QStringLiteral("packageTracking"), QString(), card);
    third->addWidget(m_tracking);
    third->addWidget(caption(QStringLiteral("Carrier"), card));
    {
        TextFieldConfiguration config;
        config.objectName = QStringLiteral("packageCarrier");
        config.styleSheet = kFieldStyle;
        m_carrier = Utils::commonCustomDropDownWidget(
            [](const QVariant& item, QWidget* parent) -> QWidget* {
                return suggestion(item.value<OrganizationAttributesModel>().attributeName, parent);
            },
            [this](const QVariant& item) {
                const auto carrier = item.value<OrganizationAttributesModel>();
                m_carrier->setText(carrier.attributeName);
                m_picks.carrier = carrier;
                m_userPickedCarrier = true;
            },
            true,
            [this](QString text) -> QCoro::Task<QVariantList> {
                QVariantList items;
                const QString needle = text.toLower();
                for (const OrganizationAttributesModel& c : m_details.state().carriers)
                    if (needle.isEmpty() || c.attributeName.toLower().contains(needle))
                        items.append(QVariant::fromValue(c));
                co_return items;
            },
            config, false, false, false, 0, card);
    }
    third->addWidget(m_carrier);
    third->addStretch(1);
    cardRow->addLayout(third, 1);
    content->addWidget(card);

    // Search / group / add bar.
    auto* searchRow = new QHBoxLayout;
    m_search = field(QStringLiteral("packageSlideSearch"), QStringLiteral("Search"), m_content);
    m_search->addAction(QIcon(svgPixmap(QStringLiteral("assets/common/search.svg"), QSize(18, 18))),
                        QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_searchText = text;
        renderTable();
    });
    searchRow->addWidget(m_search, 1);
    m_groupByButton = new GroupByDropdownPackageDetails(
        [this](BulkListGroupBy value) {
            m_groupBy = storedChoice(value);
            renderTable();
        },
        m_content);
    searchRow->addWidget(m_groupByButton);
    auto* addSlide = new QPushButton(QStringLiteral("+  Add Slide"), m_content);
    addSlide->setObjectName(QStringLiteral("packageAddSlide"));
    addSlide->setStyleSheet(Theme::primaryButtonStyle(QStringLiteral("padding: 8px 14px;")));
    connect(addSlide, &QPushButton::clicked, this, [this] {
        if (const auto& d = m_details.state().packageDetails; d && d->packageId == m_args.packageId)
            Utils::navigatorKey().navigate(addSlideRoute(*d));
    });
    searchRow->addWidget(addSlide);
    content->addLayout(searchRow);

    m_tableHost = new QWidget(m_content);
    m_tableLayout = new QVBoxLayout(m_tableHost);
    m_tableLayout->setContentsMargins(0, 0, 0, 0);
    content->addWidget(m_tableHost);
    content->addStretch(1);
    scroll->setWidget(m_content);
    m_bodyStack->addWidget(scroll);
    page->addWidget(bodyHost, 1);

    connect(&m_details, &BlocBase::stateChanged, this, &PackageDetailsView::onDetailsState);
    connect(&m_edit, &BlocBase::stateChanged, this, &PackageDetailsView::onEditState);

    // Opening: this package, and the laboratory's expected slides fresh for "Add Slide".
    m_details.add(FetchPackageDetails{m_args.packageId});
    m_sawLoading = m_details.state().isLoading;
    CorvaLog::current().get<CaseAssemblyBulkReload>().fetchBulkList(false);
    renderAppBar();
    renderBody();
}

PackageDetailsView::~PackageDetailsView() = default;

RouteRequest PackageDetailsView::addSlideRoute(const SlidePackageDetailsModel& details)
{
    QVariantMap args;
    args.insert(Routes::scanDataArg, QString());
    args.insert(Routes::isAddToPackageArg, true);
    args.insert(Routes::packageDetailsArg, QString::fromUtf8(details.toJson().toBytes()));
    return {Routes::caseAssemblyBulk, RouteRequest::Mode::push, args};
}

bool PackageDetailsView::ownDetailsLoaded() const
{
    const PackageDetailsState& s = m_details.state();
    return !s.isLoading && !m_loadError && s.packageDetails &&
           s.packageDetails->packageId == m_args.packageId && m_lastSeen;
}

void PackageDetailsView::onDetailsState()
{
    const PackageDetailsState& s = m_details.state();
    // New details: a read of this page that finished, or slides taken out after an edit. The
    // holder clears the read's message with its next change (an address reply, say), so the page
    // keeps a failed read until the next one starts.
    bool fresh = false;
    if (s.isLoading) {
        m_sawLoading = true;
        m_loadError.reset();
    } else if (m_sawLoading) {
        m_sawLoading = false;
        if (s.errorMsg)
            m_loadError = s.errorMsg;
        else
            fresh = s.packageDetails.has_value();
    } else if (s.packageDetails && m_lastSeen && !m_loadError &&
               !(m_lastSeen->toJson() == s.packageDetails->toJson())) {
        fresh = true;
    }
    if (fresh) {
        const SlidePackageDetailsModel details = *s.packageDetails;
        if (!m_lastSeen || m_lastSeen->packageId != details.packageId) {
            fillFields(details);
            requestLists(details, false);
        } else {
            requestLists(details, true);
        }
        m_lastSeen = details;
    }
    renderAppBar();
    renderBody();
    m_selectAddress->setVisible(!s.isLoadingAddresses && !s.addressesErrorMsg && !s.addresses.isEmpty());
}

void PackageDetailsView::fillFields(const SlidePackageDetailsModel& d)
{
    const ShippingFields f = fieldsOf(d);
    setTextIfDifferent(m_recipient, f.recipient);
    if (m_deliveryLocation->text() != f.deliveryLocation)
        m_deliveryLocation->setText(f.deliveryLocation);
    setTextIfDifferent(m_address1, f.address1);
    setTextIfDifferent(m_address2, f.address2);
    setTextIfDifferent(m_zip, f.zip);
    setTextIfDifferent(m_city, f.city);
    setTextIfDifferent(m_state, f.state);
    setTextIfDifferent(m_tracking, f.trackingNumber);
    if (m_carrier->text() != f.carrier)
        m_carrier->setText(f.carrier);
    m_picks = picksOf(d, m_details.state().carriers);
    m_userPickedCarrier = false;
}

void PackageDetailsView::requestLists(const SlidePackageDetailsModel& details, bool onlyEmpty)
{
    QPointer<PackageDetailsView> self(this);
    const QString pathUserId =
        details.packageSlides.isEmpty()
            ? (m_args.row ? QString::number(m_args.row->receiverUserId) : QStringLiteral("0"))
            : QString::number(details.packageSlides.first().pathUserId);
    const qint64 destination = details.destinationAccountId;
    detach(
        [](QPointer<PackageDetailsView> self, QString pathUserId, qint64 destination,
           bool onlyEmpty) -> QCoro::Task<> {
            const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
            if (!self)
                co_return;
            const QString userId = user ? QString::number(user->userId) : QString();
            const QString orgId = user ? QString::number(user->organizationId) : QString();
            const PackageDetailsState& s = self->m_details.state();
            if (!onlyEmpty || s.deliveryLocations.isEmpty())
                self->m_details.add(FetchDeliveryLocations{userId, pathUserId});
            if (!onlyEmpty || self->m_details.state().carriers.isEmpty())
                self->m_details.add(FetchPackageCarriers{orgId});
            if (!onlyEmpty)
                self->m_details.add(FetchAdditionalAddresses{destination});
        }(self, pathUserId, destination, onlyEmpty),
        QStringLiteral("Error loading the package lists: "));
}

void PackageDetailsView::renderAppBar()
{
    const auto& d = m_details.state().packageDetails;
    const QString number = d && !d->packageNumber.isEmpty() ? d->packageNumber : QStringLiteral("N/A");
    m_number->setText(number);
    m_number->setToolTip(number);
    const QString creator = d ? creatorText(d->createdBy) : QString();
    m_creator->setText(creator);
    m_creator->setToolTip(creator);
    const bool showReceiver = d && !d->packageSlides.isEmpty() && !d->receiverName.isEmpty();
    m_receiver->setVisible(showReceiver);
    m_receiver->setText(d ? d->receiverName : QString());
    m_receiver->setToolTip(m_receiver->text());
    const bool showLocation = d && !d->destinationLocationName.isEmpty();
    m_location->setVisible(showLocation);
    m_location->setText(d ? d->destinationLocationName : QString());
    m_location->setToolTip(m_location->text());
}

void PackageDetailsView::renderBody()
{
    const PackageDetailsState& s = m_details.state();
    if (s.isLoading) {
        m_bodyStack->setCurrentWidget(m_loading);
    } else if (m_loadError) {
        m_error->setText(QStringLiteral("Error: <span style=\"color:%1\">%2</span>")
                             .arg(Theme::error.name(), m_loadError->toHtmlEscaped()));
        m_bodyStack->setCurrentWidget(m_errorBox);
    } else if (!s.packageDetails || !m_lastSeen) {
        // Details of an earlier visit are not this page's until they are read again.
        m_bodyStack->setCurrentWidget(s.packageDetails ? m_loading : static_cast<QWidget*>(m_empty));
    } else {
        m_bodyStack->setCurrentIndex(3);
        renderTable();
    }
}

void PackageDetailsView::renderTable()
{
    const auto& d = m_details.state().packageDetails;
    if (m_table) {
        // Out of the layout at once, so the old table leaves no gap until it is deleted.
        m_tableLayout->removeWidget(m_table);
        m_table->hide();
        m_table->deleteLater();
    }
    if (!d || !m_lastSeen)
        return;
    const SlidePackageDetailsModel details = *d;
    const std::optional<QString> hidden = hiddenColumn(m_groupBy);
    const QStringList headers = headerTexts();

    auto* table = new QWidget(m_tableHost);
    table->setObjectName(QStringLiteral("packageSlidesTable"));
    auto* rows = new QVBoxLayout(table);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Columns: label, priority, the six texts, actions.
    auto setColumns = [](QGridLayout* grid) {
        grid->setColumnMinimumWidth(0, 110);
        grid->setColumnMinimumWidth(1, 20);
        for (int c = 2; c < 7; ++c)
            grid->setColumnStretch(c, 2);
        grid->setColumnStretch(7, 1);
        grid->setColumnMinimumWidth(8, 80);
    };
    {
        auto* header = new QWidget(table);
        header->setObjectName(QStringLiteral("packageSlidesHeader"));
        header->setMinimumHeight(40);
        auto* grid = new QGridLayout(header);
        setColumns(grid);
        for (int i = 0; i < headers.size(); ++i) {
            const QString text = hidden && *hidden == headers.at(i) ? QString() : headers.at(i);
            auto* h = cell(text, header, QStringLiteral("packageSlidesHeader_%1").arg(i), true);
            if (i == 5)
                h->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(h, 0, i + 2);
        }
        rows->addWidget(header);
    }
    QPointer<PackageDetailsView> self(this);
    auto slideRow = [&](const PackageSlideModel& s, QWidget* parent, int index) {
        auto* row = new QFrame(parent);
        row->setObjectName(QStringLiteral("packageSlideRow"));
        row->setProperty("slideMaterialId", s.slideMaterialId);
        row->setProperty("rowIndex", index);
        row->setMinimumHeight(64);
        auto* grid = new QGridLayout(row);
        setColumns(grid);
        // The label in white bold on a green block, a white check pin under it.
        auto* block = new QWidget(row);
        block->setObjectName(QStringLiteral("packageSlideBlock"));
        block->setAttribute(Qt::WA_StyledBackground);
        block->setStyleSheet(QStringLiteral("#packageSlideBlock { background: %1; border-radius: 4px; }")
                                 .arg(Theme::tickedGreen.name()));
        block->setFixedWidth(110);
        auto* blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(4, 4, 4, 4);
        blockColumn->setSpacing(2);
        auto* badge = new QLabel(s.displayLabel, block);
        badge->setObjectName(QStringLiteral("packageSlideLabel"));
        badge->setWordWrap(true);
        badge->setMaximumHeight(badge->fontMetrics().lineSpacing() * 2 + 2);
        badge->setStyleSheet(QStringLiteral("color: white; font-weight: 700; background: transparent;"));
        blockColumn->addWidget(badge);
        auto* pin = new QLabel(block);
        pin->setPixmap(
            svgPixmap(QStringLiteral("assets/case_assembly/pin_check.svg"), QSize(16, 16), Qt::white));
        pin->setStyleSheet(QStringLiteral("background: transparent;"));
        blockColumn->addWidget(pin);
        grid->addWidget(block, 0, 0);
        grid->addWidget(priorityColor(s.priority, QMargins(), row), 0, 1);
        const QStringList texts{s.accessionNumber,   s.patientName, s.physicianName,
                                s.physicianLocation, s.scannedBy,   s.slides};
        for (int i = 0; i < texts.size(); ++i) {
            if (hidden && *hidden == headers.at(i))
                continue;
            auto* c = cell(texts.at(i), row, QStringLiteral("packageSlideCell_%1").arg(i));
            if (i == 5)
                c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(c, 0, i + 2);
        }
        auto* actions = new QHBoxLayout;
        auto* moveButton = new QToolButton(row);
        moveButton->setObjectName(QStringLiteral("packageSlideMove"));
        moveButton->setIcon(
            QIcon(svgPixmap(QStringLiteral("assets/case_assembly/img_move.svg"), QSize(20, 20))));
        moveButton->setText(QStringLiteral("Move"));
        moveButton->setIconSize(QSize(22, 22));
        moveButton->setAutoRaise(true);
        connect(moveButton, &QToolButton::clicked, this, [self, details, s] {
            if (self)
                self->move(details, s, true);
        });
        auto* deleteButton = new QToolButton(row);
        deleteButton->setObjectName(QStringLiteral("packageSlideDelete"));
        deleteButton->setIcon(QIcon(svgPixmap(QStringLiteral("assets/common/delete.svg"), QSize(20, 20))));
        deleteButton->setText(QStringLiteral("Delete"));
        deleteButton->setIconSize(QSize(22, 22));
        deleteButton->setAutoRaise(true);
        connect(deleteButton, &QToolButton::clicked, this, [self, details, s] {
            if (self)
                self->remove(details, s, false);
        });
        actions->addWidget(moveButton);
        actions->addWidget(deleteButton);
        grid->addLayout(actions, 0, 8);
        return row;
    };
    const QList<SlideGroup> groups = tableGroups(details.packageSlides, m_searchText, m_groupBy);
    int index = 0;
    for (int g = 0; g < groups.size(); ++g) {
        const SlideGroup& group = groups.at(g);
        if (!m_groupBy) {
            for (const PackageSlideModel& s : group.slides)
                rows->addWidget(slideRow(s, table, index++));
            continue;
        }
        auto* groupCard = new QFrame(table);
        groupCard->setObjectName(QStringLiteral("packageSlideGroup"));
        groupCard->setStyleSheet(
            QStringLiteral("#packageSlideGroup { border: 1px solid #E0E0E0; border-radius: 8px;"
                           " background: white; }"));
        auto* shadow = new QGraphicsDropShadowEffect(groupCard);
        shadow->setBlurRadius(6);
        shadow->setOffset(0, 1);
        shadow->setColor(QColor(0, 0, 0, 25));
        groupCard->setGraphicsEffect(shadow);
        auto* column = new QVBoxLayout(groupCard);
        auto* title = cell(group.title, groupCard, QStringLiteral("packageSlideGroupTitle"), true);
        column->addWidget(title);
        auto* divider = new QFrame(groupCard);
        divider->setFrameShape(QFrame::HLine);
        column->addWidget(divider);
        for (const PackageSlideModel& s : group.slides)
            column->addWidget(slideRow(s, groupCard, index++));
        if (g > 0)
            rows->addSpacing(12);
        rows->addWidget(groupCard);
    }
    m_tableLayout->addWidget(table);
    table->show();
    m_table = table;
}

ShippingFields PackageDetailsView::fields() const
{
    return ShippingFields{m_recipient->text(), m_deliveryLocation->text(),
                          m_address1->text(),  m_address2->text(),
                          m_zip->text(),       m_city->text(),
                          m_state->text(),     m_tracking->text(),
                          m_carrier->text()};
}

void PackageDetailsView::send(bool isSave, bool isFromRevert)
{
    m_markingAsSent = !isSave && !isFromRevert;
    // Only this page's own package: details left from another package would name its receiver.
    if (!ownDetailsLoaded())
        return;
    const SlidePackageDetailsModel& details = *m_details.state().packageDetails;
    const ShippingFields shown = fields();
    ShippingPicks picks = m_picks;
    // The carrier as the field shows it: the entry picked, else the courier of that name.
    const QString carrierText = shown.carrier.trimmed();
    if (!(m_userPickedCarrier && picks.carrier && picks.carrier->attributeName == carrierText))
        picks.carrier = carrierNamed(m_details.state().carriers, carrierText);
    picks.carrierName = carrierText;
    PackagesServices::markPackageAsSent(
        m_edit,
        sendValues(m_args.packageId, shown, picks, receiverOf(details, m_args.row), isSave, isFromRevert));
}

void PackageDetailsView::onEditState()
{
    if (m_closing || !isVisible())
        return;
    const EditPackageState& state = m_edit.state();
    if (const auto* success = std::get_if<EditPackageSuccess>(&state)) {
        if (success->isReverted && !m_markingAsSent) {
            if (m_args.filter)
                CorvaLog::current().get<CaseAssemblyPackageBloc>().add(
                    CaseAssemblyFetchPackages{*m_args.filter, true});
        } else if (success->isMarkedAsSent && m_markingAsSent) {
            close(true);
        } else if (!success->isMarkedAsSent && !success->isReverted && !success->hasSlidesLeft) {
            QPointer<PackageDetailsView> self(this);
            QTimer::singleShot(0, this, [self] {
                if (self && self->isVisible())
                    self->close(true);
            });
        }
    } else if (const auto* failure = std::get_if<EditPackageFailure>(&state)) {
        Utils::showSnackBar(failure->message);
    }
}

void PackageDetailsView::close(bool /*reload*/)
{
    // The list behind reloads on every package edit that succeeded, so "true" needs no message.
    if (m_closing)
        return;
    m_closing = true;
    m_groupByButton->close();
    Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
}

void PackageDetailsView::selectAddress()
{
    const auto& d = m_details.state().packageDetails;
    if (!d)
        return;
    const qint64 account = m_picks.deliveryLocationId.value_or(d->destinationAccountId);
    const qint64 packageAddressId = d->addressId;
    m_details.add(FetchAdditionalAddresses{account});
    Utils::showCommonLoadingIndicator();
    QPointer<PackageDetailsView> self(this);
    auto connection = std::make_shared<QMetaObject::Connection>();
    auto settle = [self, connection, packageAddressId] {
        if (!self) {
            QObject::disconnect(*connection);
            Utils::closeCommonLoadingIndicator();
            return;
        }
        const PackageDetailsState& s = self->m_details.state();
        if (s.isLoadingAddresses)
            return;
        QObject::disconnect(*connection);
        Utils::closeCommonLoadingIndicator();
        if (s.addressesErrorMsg) {
            PopupRequest popup;
            popup.title = QStringLiteral("Error");
            popup.message = kAddressError;
            popup.popupType = CommonPopupType::error;
            detach(Utils::navigatorKey().showPopup(popup), QStringLiteral("Error showing the popup: "));
            return;
        }
        if (s.addresses.isEmpty()) {
            if (self->isVisible())
                Utils::showSnackBar(kNoAddresses);
            return;
        }
        auto options = RadioSelectionDialog::addressChoice(
            s.addresses, packageAddressId, &CorvaLog::current().get<CaseAssemblySelectionLink>());
        options.onResult = [self](std::optional<QVariant> chosen) {
            if (!self || !chosen)
                return;
            const auto address = chosen->value<AddressModel>();
            self->m_address1->setText(address.address1);
            self->m_address2->setText(address.address2);
            self->m_city->setText(address.city);
            self->m_state->setText(address.state);
            self->m_zip->setText(address.zip);
            self->m_picks.addressId = address.addressId;
        };
        auto* dialog = new RadioSelectionDialog(OverlayDialog::hostWindow(self), options);
        dialog->showRoute();
    };
    *connection = connect(&m_details, &BlocBase::stateChanged, &m_details, settle);
    settle();
}

void PackageDetailsView::move(const SlidePackageDetailsModel& details, const PackageSlideModel& slide,
                              bool allSlide)
{
    Q_UNUSED(allSlide);
    QPointer<PackageDetailsView> self(this);
    auto* ask = new DynamicActionDialog(
        OverlayDialog::hostWindow(this), QString(), kMoveQuestion,
        {{QStringLiteral("Yes"),
          [self, details, slide] {
              if (!self)
                  return;
              const qint64 lab = details.packageSlides.isEmpty() ? details.labAccountId
                                                                 : details.packageSlides.first().labAccountId;
              Utils::showCommonLoadingIndicator();
              auto connection = std::make_shared<QMetaObject::Connection>();
              // Bound to the holder, not the page: the loader closes even when the page is gone.
              EditPackageBloc* edit = &self->m_edit;
              *connection =
                  connect(edit, &BlocBase::stateChanged, edit, [self, edit, connection, details, slide] {
                      const EditPackageState& state = edit->state();
                      const auto* loaded = std::get_if<EditPackagesListLoaded>(&state);
                      if (!loaded && !std::holds_alternative<EditPackageFailure>(state))
                          return;
                      QObject::disconnect(*connection);
                      Utils::closeCommonLoadingIndicator();
                      if (!loaded)
                          return;
                      const QList<CaseAssemblyPackageModel> packages = loaded->packages;
                      if (!self)
                          return;
                      QTimer::singleShot(0, self, [self, details, slide, packages] {
                          if (!self || !self->isVisible())
                              return;
                          auto options = SearchableSelectionPopup::packageMove(
                              details, slide, packages,
                              &CorvaLog::current().get<CaseAssemblySelectionLink>());
                          auto* popup =
                              new SearchableSelectionPopup(OverlayDialog::hostWindow(self), options);
                          popup->showRoute();
                      });
                  });
              self->m_edit.add(FetchPackagesListEvent{lab});
          }},
         {QStringLiteral("No"), {}}});
    ask->showRoute();
}

void PackageDetailsView::remove(const SlidePackageDetailsModel& details, const PackageSlideModel& slide, bool)
{
    QPointer<PackageDetailsView> self(this);
    auto confirm = [self, details, slide](bool allSlide) {
        if (!self)
            return;
        auto* second = new DynamicActionDialog(
            OverlayDialog::hostWindow(self), QString(), kDeleteConfirm,
            {{QStringLiteral("Mark as Digital"),
              [self, details, slide, allSlide] {
                  if (self)
                      self->removeAs(details, slide, allSlide, QStringLiteral("DigitalSlide"));
              }},
             {QStringLiteral("Remove From Package"),
              [self, details, slide, allSlide] {
                  if (self)
                      self->removeAs(details, slide, allSlide, QStringLiteral("RemoveSlides"));
              }},
             {QStringLiteral("Isolate"),
              [self, details, slide] {
                  if (self)
                      self->isolate(details, slide);
              }},
             {QStringLiteral("Cancel"), {}}});
        second->showRoute();
    };
    auto* first = new DynamicActionDialog(OverlayDialog::hostWindow(this), QString(), kDeleteQuestion,
                                          {{QStringLiteral("This Slide"), [confirm] { confirm(false); }},
                                           {QStringLiteral("All Slide"), [confirm] { confirm(true); }}});
    first->showRoute();
}

void PackageDetailsView::removeAs(const SlidePackageDetailsModel& details, const PackageSlideModel& slide,
                                  bool allSlide, const QString& actionType)
{
    m_markingAsSent = false;
    EditPackageActionEvent event;
    event.packageId = details.packageId;
    event.packageNumber = details.packageNumber;
    event.caseId = slide.caseId;
    event.slideMaterialId = slide.slideMaterialId;
    event.action = QStringLiteral("remove");
    event.actionType = actionType;
    event.allSlide = allSlide;
    m_edit.add(event);
}

void PackageDetailsView::isolate(const SlidePackageDetailsModel& details, const PackageSlideModel& slide)
{
    QPointer<PackageDetailsView> self(this);
    detach(
        [](QPointer<PackageDetailsView> self, SlidePackageDetailsModel details,
           PackageSlideModel slide) -> QCoro::Task<> {
            // The reason templates first, as the case screen asks for them.
            const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
            if (!self)
                co_return;
            if (user)
                CorvaLog::current().get<IsolationReasonsTemplateBloc>().add(
                    GetIsolationReasonsTemplateEvent{QString::number(user->organizationId)});
            IsolateSlidesConfig config;
            config.slideGroups = isolationGroups(details.packageSlides, slide.caseId);
            auto dialog = std::make_shared<QPointer<IsolateSlidesDialog>>();
            config.isolateCallback = [self, dialog, details, slide](QString reason) {
                if (*dialog)
                    (*dialog)->closeRoute();
                if (!self || reason.trimmed().isEmpty())
                    return;
                self->m_markingAsSent = false;
                EditPackageActionEvent event;
                event.packageId = details.packageId;
                event.packageNumber = details.packageNumber;
                event.caseId = slide.caseId;
                event.slideMaterialId = slide.slideMaterialId;
                event.action = QStringLiteral("remove");
                event.actionType = QStringLiteral("isolate");
                event.allSlide = true;
                event.isolateReason = reason;
                event.newPackageId = details.packageId;
                self->m_edit.add(event);
            };
            *dialog = IsolateSlidesDialog::open(self, config);
        }(self, details, slide),
        QStringLiteral("Error opening the isolate dialog: "));
}

#include "moc_PackageDetailsView.cpp"
