/*
 * Lays out a package's shipping fields in three columns and turns what they show into the values
 * to send. A package is first loaded with fill, which sets both the visible texts and m_picks, the
 * ids and records that the texts alone cannot carry. Choosing a location, a carrier or an address
 * then updates texts and picks together, while typing changes only the text. For that reason
 * picksToSend compares the two, using m_locationName and m_userPickedCarrier, before it hands the
 * picks out. Lists of locations, carriers and addresses are read from the details bloc's state,
 * and address loading is awaited through its stateChanged signal.
 */
#include "view/case_assembly_module/case_assembly_home/PackageShippingCard.h"

#include "app/CorvaLog.h"
#include "utils/Async.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/OverlayDialog.h"
#include "utils/widgets/StyleProperty.h"
#include "utils/widgets/ThemeValues.h"
#include "view/case_assembly_module/case_assembly_home/PackageDetailsView.h"
#include "view/case_assembly_module/case_assembly_home/bloc/PackageDetailsBloc.h"
#include "view/custom_dropdown/CustomDropdown.h"
#include "view/widgets/RadioSelectionDialog.h"
#include "view/widgets/bloc/CaseAssemblySelectionLink.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace packageslides;
using Utils::svgPixmap;

namespace {

// A required field left blank when "Mark as Sent" was refused carries "missing" until edited.
const QString kFieldStyle =
    QStringLiteral(
        "QLineEdit { background: white; border: 1px solid #9E9E9E; border-radius: 6px; padding: 6px; }"
        " QLineEdit[missing=\"true\"] { border: 2px solid %1; }")
        .arg(Theme::mandatoryRed.name());

// Drives the [missing="true"] selector of kFieldStyle through a dynamic property, so the outline
// can be switched without giving the field another style sheet.
void setMissing(QLineEdit* edit, bool missing)
{
    Utils::setStyleProperty(edit, "missing", missing);
}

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

// QLineEdit::setText moves the cursor to the end and clears the selection and undo history even
// when the text is the same, so equal text is left alone.
void setTextIfDifferent(QLineEdit* edit, const QString& text)
{
    if (edit->text() != text)
        edit->setText(text);
}

} // namespace

PackageShippingCard::PackageShippingCard(PackageDetailsBloc& details, QWidget* parent)
    : QFrame(parent), m_details(details)
{
    // Three columns, the middle one twice as wide.
    setObjectName(QStringLiteral("packageShippingCard"));
    // The rule is bound to the object name because QLabel is itself a QFrame: a plain QFrame
    // selector would draw the border around each caption too.
    setStyleSheet(QStringLiteral("#packageShippingCard { background: white; border: 1px solid #E0E0E0;"
                                 " border-radius: 8px; }"));
    auto* cardRow = new QHBoxLayout(this);
    cardRow->setSpacing(24);
    auto* first = new QVBoxLayout;
    first->addWidget(caption(QStringLiteral("Recipient"), this));
    m_recipient = field(QStringLiteral("packageRecipient"), QString(), this);
    first->addWidget(m_recipient);
    first->addWidget(caption(QStringLiteral("Delivery Location"), this));
    {
        TextFieldConfiguration config;
        config.objectName = QStringLiteral("packageDeliveryLocation");
        config.styleSheet = kFieldStyle;
        m_deliveryLocation = Utils::commonCustomDropDownWidget(
            [](const QVariant& item, QWidget* parent) -> QWidget* {
                return suggestion(item.value<ReadingLocationModel>().accountName, parent);
            },
            [this](const QVariant& item) {
                chooseDeliveryLocation(item.value<ReadingLocationModel>().accountName);
            },
            true,
            [this](QString text) -> QCoro::Task<QVariantList> {
                // The list is read from the state at each query, so locations that load after the
                // card was built still turn up. Matching ignores case and accepts any part of the
                // name: "lab" finds "North Lab", and an empty text lists all of them.
                QVariantList items;
                const QString needle = text.toLower();
                for (const ReadingLocationModel& l : m_details.state().deliveryLocations)
                    if (needle.isEmpty() || l.accountName.toLower().contains(needle))
                        items.append(QVariant::fromValue(l));
                co_return items;
            },
            config, false, false, false, 0, this);
    }
    first->addWidget(m_deliveryLocation);
    first->addStretch(1);
    cardRow->addLayout(first, 1);

    auto* second = new QVBoxLayout;
    auto* addressHead = new QHBoxLayout;
    auto* addressCaption = new QLabel(
        QStringLiteral("<b>Address</b><span style=\"color:%1\"> *</span>").arg(Theme::mandatoryRed.name()),
        this);
    addressHead->addWidget(addressCaption);
    addressHead->addStretch(1);
    m_selectAddress = new QPushButton(QStringLiteral("Select Address"), this);
    m_selectAddress->setObjectName(QStringLiteral("packageSelectAddress"));
    m_selectAddress->setIcon(
        QIcon(svgPixmap(QStringLiteral("assets/case_assembly/location.svg"), QSize(18, 18))));
    m_selectAddress->setFlat(true);
    m_selectAddress->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(Theme::brandBlue.name()));
    connect(m_selectAddress, &QPushButton::clicked, this, &PackageShippingCard::selectAddress);
    addressHead->addWidget(m_selectAddress);
    second->addLayout(addressHead);
    m_address1 = field(QStringLiteral("packageAddress1"), QStringLiteral("Address line 1 *"), this);
    m_address2 = field(QStringLiteral("packageAddress2"), QStringLiteral("Address line 2"), this);
    second->addWidget(m_address1);
    second->addWidget(m_address2);
    auto* zipRow = new QHBoxLayout;
    m_zip = field(QStringLiteral("packageZip"), QStringLiteral("Zip *"), this);
    m_city = field(QStringLiteral("packageCity"), QStringLiteral("City *"), this);
    m_state = field(QStringLiteral("packageState"), QStringLiteral("State *"), this);
    zipRow->addWidget(m_zip);
    zipRow->addWidget(m_city);
    zipRow->addWidget(m_state);
    second->addLayout(zipRow);
    cardRow->addLayout(second, 2);
    for (QLineEdit* required : {m_address1, m_zip, m_city, m_state})
        connect(required, &QLineEdit::textChanged, required, [required] { setMissing(required, false); });

    auto* third = new QVBoxLayout;
    third->addWidget(caption(QStringLiteral("Tracking#"), this));
    m_tracking = field(QStringLiteral("packageTracking"), QString(), this);
    third->addWidget(m_tracking);
    third->addWidget(caption(QStringLiteral("Carrier"), this));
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
                // The whole record is kept, not just its name, so that picksToSend can return
                // exactly this one even if another carrier has the same name.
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
            config, false, false, false, 0, this);
    }
    third->addWidget(m_carrier);
    third->addStretch(1);
    cardRow->addLayout(third, 1);
}

// Takes over a listed location together with its address. With no locations loaded nothing
// changes; a name that is not listed falls back to the first entry for the id and address, and
// among equal names the first match is used.
void PackageShippingCard::chooseDeliveryLocation(const QString& name)
{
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
    // Kept beside the id so that picksToSend can tell whether the field still names the location
    // this id belongs to.
    m_locationName = chosen.accountName;
    // The location's address replaces the package's, so its address id no longer holds.
    m_picks.addressId = 0;
    m_address1->setText(chosen.address1);
    m_address2->setText(chosen.address2);
    m_zip->setText(chosen.zip);
    m_city->setText(chosen.city);
    m_state->setText(chosen.state);
    // "Select Address" should now offer the addresses of the newly chosen account, so they are
    // requested here.
    m_details.add(FetchAdditionalAddresses{chosen.accountId});
}

// Replaces the picks as a whole and forgets an earlier carrier choice, so calling it again drops
// what the user had chosen or typed in the card.
void PackageShippingCard::fill(const SlidePackageDetailsModel& d)
{
    const ShippingFields f = fieldsOf(d);
    setTextIfDifferent(m_recipient, f.recipient);
    // The same check as setTextIfDifferent, written out because the helper takes a QLineEdit and
    // this is a CustomDropdown.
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
    // Matches the text just put in the field, so an untouched location skips the lookup in
    // picksToSend and keeps the id from picksOf, even if the loaded list lacks that location.
    m_locationName = f.deliveryLocation;
}

// Touches just the button, not the fields, so a state change that leads here does not overwrite
// what the user is typing.
void PackageShippingCard::render()
{
    const PackageDetailsState& s = m_details.state();
    m_selectAddress->setVisible(!s.isLoadingAddresses && !s.addressesErrorMsg && !s.addresses.isEmpty());
}

// Texts are returned as typed, without trimming. The values are filled in by position and are all
// strings, so a swapped pair would compile unnoticed.
ShippingFields PackageShippingCard::fields() const
{
    return ShippingFields{m_recipient->text(), m_deliveryLocation->text(),
                          m_address1->text(),  m_address2->text(),
                          m_zip->text(),       m_city->text(),
                          m_state->text(),     m_tracking->text(),
                          m_carrier->text()};
}

// Sets and clears in one pass: a field holding only spaces counts as blank and is outlined, while
// a filled one loses any earlier outline.
void PackageShippingCard::outlineMissingAddress()
{
    for (QLineEdit* required : {m_address1, m_zip, m_city, m_state})
        setMissing(required, required->text().trimmed().isEmpty());
}

// Works on a copy, so the held picks stay as they were and the call can be repeated after further
// edits.
ShippingPicks PackageShippingCard::picksToSend() const
{
    ShippingPicks picks = m_picks;
    const QString carrierText = m_carrier->text().trimmed();
    // The picked record counts only while the field still shows its name. After picking "Courier
    // A" and retyping "Courier B", the lookup by name decides instead.
    if (!(m_userPickedCarrier && picks.carrier && picks.carrier->attributeName == carrierText))
        picks.carrier = carrierNamed(m_details.state().carriers, carrierText);
    picks.carrierName = carrierText;
    // A location typed without choosing it: the listed one of that name, never the one held
    // under another name.
    const QString locationText = m_deliveryLocation->text().trimmed();
    // Suppose id 7 is held for "North Lab". Typing "South Lab", listed with id 9, yields 9; typing
    // "Sout" matches no full name, so the id is empty and deliveryLocationUnknown is true. A blank
    // field, or one that differs only by outer spaces, keeps 7.
    if (!locationText.isEmpty() && locationText != m_locationName.trimmed()) {
        picks.deliveryLocationId.reset();
        for (const ReadingLocationModel& l : m_details.state().deliveryLocations)
            if (l.accountName.trimmed() == locationText) {
                picks.deliveryLocationId = l.accountId;
                break;
            }
        picks.deliveryLocationUnknown = !picks.deliveryLocationId;
    }
    return picks;
}

// Requests the addresses, shows the loading indicator and waits for the state to settle; the
// outcome is an error popup, a notice that there are none, or the choice dialog.
void PackageShippingCard::selectAddress()
{
    const auto& d = m_details.state().packageDetails;
    if (!d)
        return;
    // A location held in the picks wins over the package's stored destination. Both ids are copied
    // before the request is added, because d refers into the bloc's state, which may change from
    // then on.
    const qint64 account = m_picks.deliveryLocationId.value_or(d->destinationAccountId);
    const qint64 packageAddressId = d->addressId;
    m_details.add(FetchAdditionalAddresses{account});
    Utils::showCommonLoadingIndicator();
    QPointer<PackageShippingCard> self(this);
    // The handle exists only once connect returns, after the lambda has been copied into the
    // connection; sharing it through a pointer lets the lambda disconnect itself later.
    auto connection = std::make_shared<QMetaObject::Connection>();
    auto settle = [self, connection, packageAddressId] {
        // The card can be destroyed while the addresses load. The indicator is not part of the
        // card, so it still has to be closed here.
        if (!self) {
            QObject::disconnect(*connection);
            Utils::closeCommonLoadingIndicator();
            return;
        }
        const PackageDetailsState& s = self->m_details.state();
        if (s.isLoadingAddresses)
            return;
        // Disconnecting before anything is shown makes the outcome appear once; otherwise each
        // later state change would open another popup or dialog.
        QObject::disconnect(*connection);
        Utils::closeCommonLoadingIndicator();
        if (s.addressesErrorMsg) {
            PopupRequest popup;
            popup.title = QStringLiteral("Error");
            popup.message = PackageDetailsView::kAddressError;
            popup.popupType = CommonPopupType::error;
            detach(Utils::navigatorKey().showPopup(popup), QStringLiteral("Error showing the popup: "));
            return;
        }
        if (s.addresses.isEmpty()) {
            if (self->isVisible())
                Utils::showSnackBar(PackageDetailsView::kNoAddresses);
            return;
        }
        auto options = RadioSelectionDialog::addressChoice(
            s.addresses, packageAddressId, &CorvaLog::current().get<CaseAssemblySelectionLink>());
        // Closing the dialog without a choice yields no value and leaves the card as it is. A
        // choice fills the address fields and its id but leaves the delivery location alone.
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
    // Run once by hand as well: if the addresses are not loading at this point, the outcome does
    // not have to wait for another state change.
    settle();
}

#include "moc_PackageShippingCard.cpp"
