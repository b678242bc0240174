#pragma once

// The shipping card of the package details page: "Recipient" and "Delivery Location", the
// address with "Select Address", "Tracking#" and "Carrier". It keeps what the user picked; the
// page sends what the card shows.

#include "data/models/SlidePackageModels.h"
#include "view/case_assembly_module/case_assembly_home/bloc/PackageSlidesRules.h"

#include <QFrame>

class CustomDropdown;
class PackageDetailsBloc;
class QLineEdit;
class QPushButton;

class PackageShippingCard : public QFrame {
    Q_OBJECT
public:
    explicit PackageShippingCard(PackageDetailsBloc& details, QWidget* parent = nullptr);

    // The fields and picks of a package seen for the first time.
    void fill(const SlidePackageDetailsModel& details);
    // "Select Address" shows while the addresses are loaded and not empty.
    void render();
    packageslides::ShippingFields fields() const;
    // Outlines each blank field that "Mark as Sent" needs; a field loses it once edited.
    void outlineMissingAddress();
    // The picks as the fields show them: the carrier picked, else the courier of the field's name.
    packageslides::ShippingPicks picksToSend() const;

private:
    void chooseDeliveryLocation(const QString& name);
    void selectAddress();

    PackageDetailsBloc& m_details;
    QLineEdit* m_recipient = nullptr;
    CustomDropdown* m_deliveryLocation = nullptr;
    QLineEdit* m_address1 = nullptr;
    QLineEdit* m_address2 = nullptr;
    QLineEdit* m_zip = nullptr;
    QLineEdit* m_city = nullptr;
    QLineEdit* m_state = nullptr;
    QLineEdit* m_tracking = nullptr;
    CustomDropdown* m_carrier = nullptr;
    QPushButton* m_selectAddress = nullptr;

    bool m_userPickedCarrier = false;
    QString m_locationName; // the name that goes with the delivery location id held
    packageslides::ShippingPicks m_picks;
};
