#include "view/case_assembly_module/case_assembly_home/bloc/PackagesServices.h"

#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/repository/CaseassemblyPachagesRepo.h"

QCoro::Task<QString> PackagesServices::getAssocitedLabId()
{
    const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
    if (!user)
        co_return QString();
    co_return CaseassemblyPachagesRepo::labAccountIds(*user);
}

MarkPackageAsSentEvent PackagesServices::markAsSentEvent(const PackageSendValues& v,
                                                         const QString& workStationId)
{
    MarkPackageAsSentEvent e;
    e.packageId = v.packageId;
    e.trackingNumber = v.trackingNumber;
    e.carrierId = v.carrierId;
    e.receiverUserId = v.receiverUserId;
    e.receiverAccountId = v.receiverAccountId;
    e.addressId = v.addressId;
    e.workStationId = workStationId;
    e.from = v.isSave ? QStringLiteral("save") : QStringLiteral("sent");
    e.recipientName = v.recipientName;
    e.courierName = v.courierName;
    e.deliveryLocationId = v.deliveryLocationId;
    e.address1 = v.address1;
    e.address2 = v.address2;
    e.zip = v.zip;
    e.state = v.state;
    e.city = v.city;
    e.isFromRevert = v.isFromRevert;
    return e;
}

void PackagesServices::markPackageAsSent(EditPackageBloc& bloc, const PackageSendValues& values)
{
    bloc.add(markAsSentEvent(values, SharedPref::instance().getWorkStationId().value_or(QString())));
}
