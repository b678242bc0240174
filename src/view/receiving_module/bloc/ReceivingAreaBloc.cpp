#include "view/receiving_module/bloc/ReceivingAreaBloc.h"

#include "data/SharedPref.h"
#include "data/repository/OrganizationAttributesRepo.h"
#include "data/repository/ReceivingAreaRepository.h"
#include "utils/Console.h"
#include "utils/LoadingGuard.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "view/receiving_module/bloc/ReceivingHomeBloc.h"
#include "view/receiving_module/bloc/ReceivingRules.h"

#include <QPointer>

using namespace Qt::StringLiterals;

ReceivingAreaLoaded ReceivingAreaLoaded::copyWith(const Changes& c) const
{
    ReceivingAreaLoaded out = *this;
    out.refreshToggle = !refreshToggle;
    if (c.isExistingPackage)
        out.isExistingPackage = *c.isExistingPackage;
    if (c.isReceivingAreaEdited)
        out.isReceivingAreaEdited = *c.isReceivingAreaEdited;
    if (c.isReceivingCompleted)
        out.isReceivingCompleted = *c.isReceivingCompleted;
    if (c.packageDetailsModel)
        out.packageDetailsModel = *c.packageDetailsModel;
    if (c.selectedOfIndex)
        out.selectedOfIndex = *c.selectedOfIndex;
    if (c.selectedPackage)
        out.selectedPackage = c.selectedPackage;
    if (c.triggerValidation)
        out.triggerValidation = *c.triggerValidation;
    return out;
}

ReceivingAreaBloc::ReceivingAreaBloc(ReceivingAreaRepository& repository,
                                     OrganizationAttributesRepo& attributes, ReceivingHomeBloc& home,
                                     QObject* parent)
    : Bloc(ReceivingAreaInitial{}, parent), m_repository(repository), m_attributes(attributes), m_home(home),
      m_clock([] { return QDateTime::currentDateTime(); })
{
}

void ReceivingAreaBloc::loadAttachements(const QList<ReceivingAttachment>& list)
{
    if (m_loadAttachements)
        m_loadAttachements(list);
}

QCoro::Task<> ReceivingAreaBloc::on(GetPackageDetails event)
{
    // Only the latest load (or reset) applies its result.
    beginLoad();
    const BoundReply reply = bindReply();
    m_courier = event.courier;
    const std::optional<UserLocationModel> laboratory = ReceivingHomeBloc::storedLaboratory();
    if (!laboratory) {
        LoadingGuard loading; // as around every load
        emitState(ReceivingAreaErrordState{});
        co_return;
    }
    // The three look-ups run side by side, and leave before the overlay is drawn.
    QCoro::Task<ScannedPackage> scanned =
        m_repository.getScannedData(ReceivingAreaRepository::scannedDataBody(
            laboratory->organizationId, laboratory->accountId, event.trackingNumber, event.courier));
    QCoro::Task<QList<OrganizationAttributesModel>> attributes =
        m_attributes.getOrganiZationAttributesData(laboratory->organizationId, QString(), kPropertyType);
    QCoro::Task<QList<ReceivingAreaOrderingFacility>> facilities =
        m_repository.getOrderingFacilities(QString::number(laboratory->accountId));
    LoadingGuard loading;
    const ScannedPackage found = co_await std::move(scanned);
    const QList<OrganizationAttributesModel> types = co_await std::move(attributes);
    const QList<ReceivingAreaOrderingFacility> orderingFacilities = co_await std::move(facilities);
    if (!reply.holds())
        co_return; // a newer load or a reset took over

    const ReceivingHomeLoadedState* home = m_home.loaded();
    // Only "not found" starts a new package (a success that names none, or the back end's empty
    // result): any other failed look-up must not start a package that a save would then store
    // twice.
    if (!home || found.outcome == ScannedPackage::Outcome::failed ||
        (found.package && found.package->packageLocationDetails.isEmpty())) {
        emitState(ReceivingAreaErrordState{});
        co_return;
    }

    QList<SampleTypes> sampleTypes;
    for (const OrganizationAttributesModel& a : types) {
        SampleTypes t;
        t.name = a.attributeName;
        t.value = 0;
        t.type = kSampleType;
        sampleTypes.append(t);
    }

    ReceivingAreaLoaded next;
    next.refreshToggle = true;
    next.isExistingPackage = found.package.has_value();
    next.sampleTypes = sampleTypes;
    next.orderingFacilities = orderingFacilities;
    next.selectedOfIndex = 0;
    if (found.package) {
        next.packageDetailsModel = *found.package;
        // The first facility still on the package: one removed in an earlier visit has no card,
        // and work on it would be sent as removed.
        const QList<PackageLocationDetails>& entries = found.package->packageLocationDetails;
        for (int i = 0; i < entries.size() && !next.selectedPackage; ++i)
            if (!entries.at(i).isDeleted) {
                next.selectedOfIndex = i;
                next.selectedPackage = entries.at(i);
            }
        loadAttachements(next.selectedPackage ? next.selectedPackage->attachements
                                              : QList<ReceivingAttachment>{});
    } else {
        const QString workStation = SharedPref::instance().getWorkStationId().value_or(QString());
        next.packageDetailsModel = PackageDetailsModel::empty(
            event.trackingNumber, home->userModel.userId, receiving::createdDate(m_clock()),
            laboratory->accountId, laboratory->organizationId, workStation);
        loadAttachements({});
    }
    emitState(next);
}

void ReceivingAreaBloc::on(AddOrderingFacilityEvent event)
{
    const ReceivingAreaLoaded* current = loaded();
    if (!current)
        return;
    const PackageDetailsModel& package = current->packageDetailsModel;
    PackageLocationDetails entry = PackageLocationDetails::fromOrderingFacility(event.facility);
    if (const std::optional<int> found =
            receiving::liveIndexOf(package.packageLocationDetails, entry.facilityAccountID)) {
        Utils::loadAudio(Sounds::failedAir);
        Utils::showSnackBar(kFacilityAlreadyAdded);
        const PackageLocationDetails& existing = package.packageLocationDetails.at(*found);
        add(SelectOrderingFacilityEvent{*found, existing});
        loadAttachements(existing.attachements);
        return;
    }
    entry =
        entry.copyWith({.numberOfSpecimens = 0, .isDeleted = false, .propertyTypes = current->sampleTypes});
    QList<PackageLocationDetails> entries = package.packageLocationDetails;
    entries.append(entry);
    emitState(
        current->copyWith({.isReceivingAreaEdited = true,
                           .packageDetailsModel = package.copyWith({.packageLocationDetails = entries})}));
    loadAttachements(entry.attachements);
}

void ReceivingAreaBloc::on(SelectOrderingFacilityEvent event)
{
    if (const ReceivingAreaLoaded* current = loaded())
        emitState(current->copyWith({.selectedOfIndex = event.index, .selectedPackage = event.entry}));
}

void ReceivingAreaBloc::on(RemoveOrderingFacilityEvent event)
{
    const ReceivingAreaLoaded* current = loaded();
    if (!current)
        return;
    const QList<PackageLocationDetails>& entries = current->packageDetailsModel.packageLocationDetails;
    int position = -1;
    for (int i = 0; i < entries.size(); ++i)
        if (entries.at(i).facilityAccountID == event.facilityAccountId) {
            position = i;
            break;
        }
    if (position < 0)
        return;
    QList<PackageLocationDetails> next;
    std::optional<int> selected;
    if (mayBeStored(*current)) {
        // The back end hears of the removal at the next save.
        for (const PackageLocationDetails& e : entries)
            next.append(e.facilityAccountID == event.facilityAccountId ? e.copyWith({.isDeleted = true}) : e);
        for (int i = position + 1; i < next.size() && !selected; ++i)
            if (!next.at(i).isDeleted)
                selected = i;
        for (int i = position - 1; i >= 0 && !selected; --i)
            if (!next.at(i).isDeleted)
                selected = i;
    } else {
        for (const PackageLocationDetails& e : entries)
            if (e.facilityAccountID != event.facilityAccountId)
                next.append(e);
        if (position < next.size())
            selected = position;
        else if (!next.isEmpty())
            selected = position - 1;
    }
    ReceivingAreaLoaded out = current->copyWith(
        {.isReceivingAreaEdited = true,
         .packageDetailsModel = current->packageDetailsModel.copyWith({.packageLocationDetails = next}),
         .selectedOfIndex = selected.value_or(0)});
    out.selectedPackage = selected ? std::optional(next.at(*selected)) : std::nullopt;
    emitState(out);
    if (out.selectedPackage)
        loadAttachements(out.selectedPackage->attachements);
}

const PackageLocationDetails* ReceivingAreaBloc::selectedEntry(const ReceivingAreaLoaded& current) const
{
    const QList<PackageLocationDetails>& entries = current.packageDetailsModel.packageLocationDetails;
    if (entries.isEmpty() || current.selectedOfIndex < 0 || current.selectedOfIndex >= entries.size())
        return nullptr;
    // No facility is selected once every one was removed: receipts and counts wait for one.
    if (entries.at(current.selectedOfIndex).isDeleted)
        return nullptr;
    return &entries.at(current.selectedOfIndex);
}

void ReceivingAreaBloc::replaceSelected(const ReceivingAreaLoaded& current,
                                        const PackageLocationDetails& entry)
{
    QList<PackageLocationDetails> entries = current.packageDetailsModel.packageLocationDetails;
    entries[current.selectedOfIndex] = entry;
    emitState(current.copyWith(
        {.isReceivingAreaEdited = true,
         .packageDetailsModel = current.packageDetailsModel.copyWith({.packageLocationDetails = entries}),
         .selectedPackage = entry}));
}

void ReceivingAreaBloc::on(ScanReceiptEvent event)
{
    const ReceivingAreaLoaded* current = loaded();
    const PackageLocationDetails* entry = current ? selectedEntry(*current) : nullptr;
    if (!entry)
        return;
    for (const ScannedRecipient& r : entry->scannedRecipients)
        if (!r.isDeleted && r.scannedId.compare(event.receiptId, Qt::CaseInsensitive) == 0) {
            Utils::loadAudio(Sounds::failedAir);
            Utils::showSnackBar(kReceiptExists);
            return;
        }
    QList<ScannedRecipient> receipts = entry->scannedRecipients;
    ScannedRecipient receipt;
    receipt.scannedId = event.receiptId;
    receipts.append(receipt);
    replaceSelected(*current, entry->copyWith({.scannedRecipients = receipts}));
}

void ReceivingAreaBloc::on(RemoveReceiptEvent event)
{
    const ReceivingAreaLoaded* current = loaded();
    const PackageLocationDetails* entry = current ? selectedEntry(*current) : nullptr;
    if (!entry)
        return;
    QList<ScannedRecipient> receipts;
    for (const ScannedRecipient& r : entry->scannedRecipients) {
        const bool match = r.scannedId.compare(event.receiptId, Qt::CaseInsensitive) == 0;
        if (!match)
            receipts.append(r);
        else if (mayBeStored(*current))
            receipts.append(r.copyWith({.isDeleted = true}));
    }
    replaceSelected(*current, entry->copyWith({.scannedRecipients = receipts}));
}

bool ReceivingAreaBloc::mayBeStored(const ReceivingAreaLoaded& current) const
{
    return current.isExistingPackage || (current.packageDetailsModel.packageId == 0 &&
                                         m_unconfirmedNew == current.packageDetailsModel.trackingNumber);
}

void ReceivingAreaBloc::on(UpdateFacilitySampleTypesEvent event)
{
    const ReceivingAreaLoaded* current = loaded();
    const PackageLocationDetails* entry = current ? selectedEntry(*current) : nullptr;
    if (!entry || event.position < 0 || event.position >= entry->propertyTypes.size())
        return;
    QList<SampleTypes> types = entry->propertyTypes;
    types[event.position] = types.at(event.position).copyWith({.value = QJsonValue(event.value)});
    replaceSelected(*current, entry->copyWith({.numberOfSpecimens = receiving::numberOfSpecimens(types),
                                               .propertyTypes = types}));
}

void ReceivingAreaBloc::on(ResetBloc)
{
    beginLoad();
    m_courier.clear();
    emitState(ReceivingAreaInitial{});
}

QString ReceivingAreaBloc::openTrackingNumber() const
{
    const ReceivingAreaLoaded* current = loaded();
    return current ? current->packageDetailsModel.trackingNumber : QString();
}

QCoro::Task<std::optional<QList<ReceivingAttachment>>>
ReceivingAreaBloc::storedAttachments(qint64 facilityAccountId)
{
    const std::optional<UserLocationModel> laboratory = ReceivingHomeBloc::storedLaboratory();
    const QString tracking = openTrackingNumber();
    if (!laboratory || tracking.isEmpty())
        co_return std::nullopt;
    const OrderedJson body = ReceivingAreaRepository::scannedDataBody(
        laboratory->organizationId, laboratory->accountId, tracking, m_courier);
    const ScannedPackage found = co_await m_repository.getScannedData(body);
    if (found.outcome != ScannedPackage::Outcome::found || !found.package)
        co_return std::nullopt;
    for (const PackageLocationDetails& facility : found.package->packageLocationDetails)
        if (facility.facilityAccountID == facilityAccountId)
            co_return facility.attachements;
    co_return QList<ReceivingAttachment>{};
}

BoundReply ReceivingAreaBloc::bindOpenPackage() const
{
    return bindReply([this] { return openTrackingNumber(); });
}

void ReceivingAreaBloc::on(AddOrRemoveAttachments event)
{
    const ReceivingAreaLoaded* current = loaded();
    if (!current)
        return;
    // The facility the change was made for, selected or not (the images popup may have been
    // closed and another facility picked while the server worked).
    int index = current->selectedOfIndex;
    if (event.facilityAccountId) {
        const std::optional<int> found = receiving::liveIndexOf(
            current->packageDetailsModel.packageLocationDetails, *event.facilityAccountId);
        if (!found)
            return;
        index = *found;
    }
    const QList<PackageLocationDetails>& entries = current->packageDetailsModel.packageLocationDetails;
    if (index < 0 || index >= entries.size())
        return;
    const PackageLocationDetails& entry = entries.at(index);
    QList<ReceivingAttachment> list = entry.attachements;
    if (event.attachment)
        list.append(*event.attachment);
    else if (event.position && *event.position >= 0 && *event.position < list.size())
        list.removeAt(*event.position);
    else
        return;
    const PackageLocationDetails changed = entry.copyWith({.attachements = list});
    QList<PackageLocationDetails> next = entries;
    next[index] = changed;
    ReceivingAreaLoaded out = current->copyWith(
        {.isReceivingAreaEdited = true,
         .packageDetailsModel = current->packageDetailsModel.copyWith({.packageLocationDetails = next})});
    if (index == current->selectedOfIndex)
        out.selectedPackage = changed;
    emitState(out);
    // The images shown are the selected facility's as the package holds them: an upload that
    // lands after the same facility was picked again is in the list and its count.
    if (index == current->selectedOfIndex)
        loadAttachements(changed.attachements);
}

QCoro::Task<> ReceivingAreaBloc::on(SaveReceiving event)
{
    co_await saveReceiving(std::move(event));
}

QCoro::Task<qint64> ReceivingAreaBloc::saveReceiving(SaveReceiving event)
{
    const QPointer<ReceivingAreaBloc> self(this);
    auto complete = [&](qint64 id) {
        if (event.completer)
            event.completer->complete(id);
    };
    if (receiving::packageFails(event.package, event.receiptCheck) && event.validate) {
        Utils::loadAudio(Sounds::failedAir);
        Utils::navigatorKey().showSnackBar({kValidationFailed, false, QString(), ThemeColor::messagePink});
        if (const ReceivingAreaLoaded* current = loaded())
            emitState(current->copyWith({.triggerValidation = true}));
        complete(0);
        co_return 0;
    }
    // The reply belongs to the package open now, from this load: once another package is open
    // (or the session ended) it completes its caller and changes nothing.
    const BoundReply reply = bindOpenPackage();
    // Saves of one package never overlap: a second save waits for the first, and then carries
    // the id the first one gave, so a new package is never stored twice. A finish stored meanwhile
    // closes the package (the work area resets), and a save that waited for it sends nothing.
    while (m_saving) {
        co_await qCoro(this, &ReceivingAreaBloc::saveFinished);
        if (!self)
            co_return 0;
    }
    if (!reply.holds()) {
        complete(0);
        co_return 0;
    }
    m_saving = true;
    PackageDetailsModel package = event.package;
    if (package.packageId == 0)
        if (const ReceivingAreaLoaded* current = loaded())
            if (current->packageDetailsModel.packageId > 0 &&
                current->packageDetailsModel.trackingNumber == package.trackingNumber)
                package = package.copyWith({.packageId = current->packageDetailsModel.packageId});

    WriteResult<qint64> saved;
    bool checked = true;
    {
        LoadingGuard loading;
        try {
            // A new package whose last save went unconfirmed may be stored already: read it back by
            // its tracking number, and update it instead of creating it again.
            if (package.packageId == 0 && m_unconfirmedNew == package.trackingNumber) {
                checked = false;
                const std::optional<UserLocationModel> laboratory = ReceivingHomeBloc::storedLaboratory();
                if (laboratory) {
                    const ScannedPackage found =
                        co_await m_repository.getScannedData(ReceivingAreaRepository::scannedDataBody(
                            laboratory->organizationId, laboratory->accountId, package.trackingNumber,
                            event.courier));
                    if (found.outcome == ScannedPackage::Outcome::found && found.package &&
                        found.package->packageId > 0) {
                        package = package.copyWith({.packageId = found.package->packageId});
                        checked = true;
                    } else if (found.outcome == ScannedPackage::Outcome::notFound) {
                        checked = true;
                    }
                }
            }
            if (checked) {
                // Removals kept for a package that may have been stored mean nothing to a new one.
                if (package.packageId == 0)
                    package = receiving::withoutRemoved(package);
                OrderedJson body = ReceivingAreaRepository::saveBody(package, event.courier, event.from);
                saved = co_await m_repository.saveReceiving(std::move(body));
            }
        } catch (...) {
            Console::line(u"Error saving the package: "_s, Console::describe(std::current_exception()));
            saved = WriteResult<qint64>::failed();
        }
    }
    const std::optional<qint64> id = saved.value;
    if (!reply.alive()) {
        complete(id.value_or(0));
        co_return 0;
    }
    m_saving = false;
    if (saved.unknown && package.packageId == 0)
        m_unconfirmedNew = package.trackingNumber;
    else if (id && *id >= 1)
        m_unconfirmedNew.clear();
    complete(id && *id >= 1 ? *id : 0);
    if (!id || *id < 1) {
        // Unconfirmed, or not known to be absent: the edits stay and nothing is created again
        // until the package is read back.
        const bool unconfirmed = saved.unknown || !checked;
        Utils::navigatorKey().showSnackBar(
            {unconfirmed ? Written::kNotConfirmed : kSaveFailed, false, QString(), ThemeColor::messagePink});
        emit saveFinished();
        co_return 0;
    }
    if (const ReceivingAreaLoaded* current = loaded(); current && reply.holds()) {
        PackageDetailsModel stored = current->packageDetailsModel;
        if (package.packageId == 0 || stored.packageId == 0)
            stored = stored.copyWith({.packageId = *id});
        emitState(current->copyWith({.isExistingPackage = true,
                                     .isReceivingAreaEdited = false,
                                     .isReceivingCompleted = event.isReceivingCompleted,
                                     .packageDetailsModel = stored,
                                     .triggerValidation = false}));
        emit packageSaved(event.from);
    }
    emit saveFinished();
    co_return *id;
}

QCoro::Task<> ReceivingAreaBloc::saveBeforeSessionEnd()
{
    const ReceivingAreaLoaded* current = loaded();
    if (!current || !current->isReceivingAreaEdited)
        co_return;
    // A creation that went unconfirmed is never sent again unseen: the user checks it first.
    if (current->packageDetailsModel.packageId == 0 &&
        m_unconfirmedNew == current->packageDetailsModel.trackingNumber)
        co_return;
    // A named event: g++ 12 destroys a temporary argument of an awaited call twice.
    SaveReceiving save{current->packageDetailsModel, m_courier, nullptr, false, false,
                       QStringLiteral("save"),       false};
    co_await saveReceiving(std::move(save));
}

#include "moc_ReceivingAreaBloc.cpp"
