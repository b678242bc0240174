#include "view/receiving_module/bloc/ReceivingStation.h"

#include "view/receiving_module/bloc/ReceivingAreaBloc.h"
#include "view/receiving_module/bloc/ReceivingHomeBloc.h"

ReceivingStation::ReceivingStation(ReceivingAreaBloc& area, ReceivingHomeBloc& home, QObject* parent)
    : ReceivingStationInterface(parent), m_area(area), m_home(home)
{
    connect(&m_area, &BlocBase::stateChanged, this, &ReceivingStationInterface::stateChanged);
    connect(&m_home, &BlocBase::stateChanged, this, &ReceivingStationInterface::stateChanged);
}

std::optional<ReceivingOpenPackage> ReceivingStation::openPackage() const
{
    const ReceivingAreaLoaded* loaded = m_area.loaded();
    if (!loaded)
        return std::nullopt;
    return ReceivingOpenPackage{loaded->packageDetailsModel, loaded->selectedPackage};
}

std::optional<ReceivingHomeContext> ReceivingStation::home() const
{
    const ReceivingHomeLoadedState* loaded = m_home.loaded();
    if (!loaded)
        return std::nullopt;
    return ReceivingHomeContext{loaded->userModel,
                                loaded->accountCaseTypeConfig.value_or(AccountCaseTypeConfig{})};
}

QCoro::Task<qint64> ReceivingStation::saveReceiving(SaveReceivingRequest request)
{
    // The save completes its one-shot result in every case (0 when nothing was stored).
    const std::shared_ptr<PackageIdResult> result = PackageIdResult::create();
    m_area.add(SaveReceiving{request.package, request.courier, result, request.receivingCompleted,
                             request.receiptCheck, request.action, request.validateBeforeSaving});
    co_return co_await result->wait();
}

BoundReply ReceivingStation::bindOpenPackage() const
{
    return m_area.bindOpenPackage();
}

void ReceivingStation::addOrRemoveAttachments(std::optional<ReceivingAttachment> attachment,
                                              std::optional<int> position,
                                              std::optional<qint64> facilityAccountId)
{
    m_area.add(AddOrRemoveAttachments{std::move(attachment), position, facilityAccountId});
}

QCoro::Task<std::optional<QList<ReceivingAttachment>>>
ReceivingStation::storedAttachments(qint64 facilityAccountId)
{
    co_return co_await m_area.storedAttachments(facilityAccountId);
}

#include "moc_ReceivingStation.cpp"
