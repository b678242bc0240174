/*
 * Keeps one package in memory and plays the receiving station for the code under test: opening
 * sets the package and facility, and edits swap in changed copies, then emit stateChanged so that
 * listeners read again. Saves and attachment changes are recorded before any check, so a test also
 * sees those without effect.
 */
#include "FakeStations.h"

#include <QCoroTimer>
#include <QTimer>

namespace test {

void FakeReceivingStation::open(PackageDetailsModel model, int selected)
{
    package = std::move(model);
    selectedIndex = selected;
    loaded = true;
    // Ends replies bound to the previous package, before the signal lets listeners bind again.
    m_opens.next();
    emit stateChanged();
}

std::optional<PackageLocationDetails> FakeReceivingStation::selected() const
{
    if (selectedIndex < 0 || selectedIndex >= package.packageLocationDetails.size())
        return std::nullopt;
    return package.packageLocationDetails.at(selectedIndex);
}

std::optional<ReceivingOpenPackage> FakeReceivingStation::openPackage() const
{
    if (!loaded)
        return std::nullopt;
    return ReceivingOpenPackage{package, selected()};
}

QCoro::Task<qint64> FakeReceivingStation::saveReceiving(SaveReceivingRequest request)
{
    saves.append(request);
    // The save answers later, as a real one does.
    QTimer timer;
    timer.start(5);
    co_await timer;
    if (failSave)
        co_return 0;
    // Only a package with id 0 takes the new id: with 7 set, this save and the next both answer 7.
    if (package.packageId == 0 && idGivenOnSave > 0)
        package = package.copyWith({idGivenOnSave, std::nullopt});
    emit stateChanged();
    co_return package.packageId;
}

void FakeReceivingStation::addOrRemoveAttachments(std::optional<ReceivingAttachment> attachment,
                                                  std::optional<int> position,
                                                  std::optional<qint64> facilityAccountId)
{
    changes.append({attachment ? attachment->attachmentName : QString(), position.value_or(-1)});
    changedFacilities.append(facilityAccountId);
    const std::optional<PackageLocationDetails> facility = selected();
    if (!loaded || !facility)
        return;
    // Edits a copy; a given attachment takes precedence over a position, and a position outside
    // the list removes nothing.
    QList<ReceivingAttachment> list = facility->attachements;
    if (attachment)
        list.append(*attachment);
    else if (position && *position >= 0 && *position < list.size())
        list.removeAt(*position);
    QList<PackageLocationDetails> facilities = package.packageLocationDetails;
    // selected() has already checked the index against this list.
    facilities[selectedIndex] =
        facility->copyWith({std::nullopt, std::nullopt, std::nullopt, std::nullopt, list});
    package = package.copyWith({std::nullopt, facilities});
    emit stateChanged();
}

} // namespace test

#include "moc_FakeStations.cpp"
