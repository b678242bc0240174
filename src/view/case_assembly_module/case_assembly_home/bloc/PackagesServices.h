#pragma once

// Shared helpers of the package screens: the signed-in user's laboratory account ids, and the
// save / mark-as-sent / revert request built from the details screen's values.

#include "view/case_assembly_module/case_assembly_home/bloc/EditPackageBloc.h"

#include <QCoroTask>
#include <QString>
#include <optional>

struct PackageSendValues {
    QString address1;
    QString address2;
    qint64 addressId = 0;
    qint64 carrierId = 0;
    QString courierName;
    QString city;
    std::optional<qint64> deliveryLocationId;
    bool isFromRevert = false;
    bool isSave = false;
    qint64 packageId = 0;
    qint64 receiverAccountId = 0;
    qint64 receiverUserId = 0;
    QString recipientName;
    QString state;
    QString trackingNumber;
    QString zip;
};

class PackagesServices {
public:
    // The account id of every laboratory location of the signed-in user, in order, joined with
    // ","; "" when nobody is signed in.
    static QCoro::Task<QString> getAssocitedLabId();
    // Builds MarkPackageAsSentEvent ("save" or "sent"; the workstation id "" when unset) and adds
    // it to the holder. Nothing to wait for.
    static void markPackageAsSent(EditPackageBloc& bloc, const PackageSendValues& values);
    static MarkPackageAsSentEvent markAsSentEvent(const PackageSendValues& values,
                                                  const QString& workStationId);
};
