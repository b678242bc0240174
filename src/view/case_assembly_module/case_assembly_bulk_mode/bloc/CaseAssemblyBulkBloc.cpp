#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/CaseAssemblyBulkBloc.h"

#include "data/services/local_box/bulk_scan/BulkScanRepository.h"
#include "utils/Console.h"
#include "utils/NextEmission.h"
#include "utils/Utils.h"
#include "view/case_assembly_module/case_assembly_area/bloc/CaseAssemblyAreaBlocStates.h"

#include <QDateTime>
#include <QPointer>

namespace bulkenums {

QString label(BulkListGroupBy value)
{
    switch (value) {
    case BulkListGroupBy::byAll:
        return QStringLiteral("All");
    case BulkListGroupBy::byPathologist:
        return QStringLiteral("Pathologist");
    case BulkListGroupBy::byCase:
        return QStringLiteral("Case");
    }
    return QString();
}

QString label(FailedBulkCategory value)
{
    switch (value) {
    case FailedBulkCategory::all:
        return QStringLiteral("All");
    case FailedBulkCategory::missingStain:
        return QStringLiteral("Missing stain");
    case FailedBulkCategory::partialScan:
        return QStringLiteral("Partial Scan");
    case FailedBulkCategory::duplicateDetected:
        return QStringLiteral("Duplicate detected");
    case FailedBulkCategory::unAssignedSlide:
        return QStringLiteral("Unassigned slide");
    case FailedBulkCategory::barcodeMismatch:
        return QStringLiteral("Barcode mismatch");
    case FailedBulkCategory::previousStateNotValidated:
        return QStringLiteral("Previous state not validated");
    case FailedBulkCategory::pathologistMismatchPackage:
        return QStringLiteral("Pathologist Mismatch package");
    }
    return QString();
}

QString textForm(BulkListGroupBy value)
{
    static const char* names[] = {"byAll", "byPathologist", "byCase"};
    return QStringLiteral("BulkListGroupBy.") + QLatin1String(names[int(value)]);
}

QString textForm(FailedBulkCategory value)
{
    static const char* names[] = {"all",
                                  "missingStain",
                                  "partialScan",
                                  "duplicateDetected",
                                  "unAssignedSlide",
                                  "barcodeMismatch",
                                  "previousStateNotValidated",
                                  "pathologistMismatchPackage"};
    return QStringLiteral("FailedBulkCategory.") + QLatin1String(names[int(value)]);
}

} // namespace bulkenums

bool CaseAssemblyBulkState::operator==(const CaseAssemblyBulkState& o) const
{
    if (!(originalBoxList == o.originalBoxList && verifiedList == o.verifiedList &&
          failedList == o.failedList && isLoading == o.isLoading && isSaveLoading == o.isSaveLoading &&
          groupBy == o.groupBy && failedCategoryBy == o.failedCategoryBy && currentTab == o.currentTab &&
          validateIds == o.validateIds && searchQuery == o.searchQuery &&
          currentVerifiedSlide == o.currentVerifiedSlide && ignoredSlides == o.ignoredSlides &&
          isNumericInput == o.isNumericInput && isAddToPackage == o.isAddToPackage &&
          packagePathID == o.packagePathID))
        return false;
    if (validationResults.keys() != o.validationResults.keys())
        return false;
    for (auto it = validationResults.cbegin(); it != validationResults.cend(); ++it)
        if (!caseassembly::sameFindings(it.value(), o.validationResults.value(it.key())))
            return false;
    return true;
}

CaseAssemblyBulkBloc::CaseAssemblyBulkBloc(BulkScanRepository& repo, QObject* parent)
    : Bloc(CaseAssemblyBulkState{}, parent), m_repo(repo)
{
    // Box writes run on a worker: one that fails is reported when it does. No scan is silently lost.
    QPointer<CaseAssemblyBulkBloc> self(this);
    m_repo.local().setWriteFailed([self](const QStringList& labels) {
        if (!self)
            return;
        for (const QString& label : labels)
            Utils::showSnackBar(kNotStored + label);
        Utils::loadAudio(Sounds::errorBuzz);
    });
}

CaseAssemblyBulkBloc::~CaseAssemblyBulkBloc()
{
    wake();
}

QCoro::Task<bool> CaseAssemblyBulkBloc::waitWhile(std::function<bool()> busy, quint64 run)
{
    const std::shared_ptr<BulkBlocGate> gate = m_gate;
    QPointer<CaseAssemblyBulkBloc> self(this);
    while (self && run == m_run && busy()) {
        auto changed = nextEmission(gate.get(), &BulkBlocGate::changed);
        co_await changed;
    }
    co_return self&& run == m_run;
}

bool CaseAssemblyBulkBloc::isBusy() const
{
    return m_loads > 0 || !m_lookUps.isEmpty() || m_verifying > 0 || !pendingVerifyList.isEmpty() ||
           !state().validateIds.isEmpty();
}

bool CaseAssemblyBulkBloc::hasVerifiedRun() const
{
    return m_repo.local().verifiedCount() > 0 || !pendingVerifyList.isEmpty() || !currentScanList.isEmpty();
}

bool CaseAssemblyBulkBloc::holdsUnsavedRun() const
{
    return hasVerifiedRun() && m_savedRun != m_run;
}

// ---- loading and the verified list ------------------------------------------------------------------

QCoro::Task<> CaseAssemblyBulkBloc::on(FetchBulkListRequested event)
{
    const quint64 run = m_run;
    if (event.showLoader)
        Utils::showCommonLoadingIndicator();
    CaseAssemblyBulkState loading = state();
    loading.isLoading = true;
    emitState(loading);
    // Scans and hand-overs wait for the box being replaced.
    ++m_loads;
    bool loaded = false;
    QPointer<CaseAssemblyBulkBloc> self(this);
    try {
        loaded = co_await m_repo.saveSlidesOnFirstLoad(runIsCurrent(run));
    } catch (...) {
        Console::line(QStringLiteral("Error loading the bulk list: "),
                      Console::describe(std::current_exception()));
    }
    if (!self) {
        // Gone while the list was out (the application closing).
        if (event.showLoader)
            Utils::closeCommonLoadingIndicator();
        co_return;
    }
    --m_loads;
    if (loaded && run == m_run) {
        CaseAssemblyBulkState next = state();
        next.originalBoxList = m_repo.local().getAllBulkList();
        emitState(next);
        add(RefreshVerifiedListRequested{});
    }
    if (event.showLoader)
        Utils::closeCommonLoadingIndicator();
    CaseAssemblyBulkState done = state();
    done.isLoading = false;
    emitState(done);
    wake();
}

void CaseAssemblyBulkBloc::on(RefreshVerifiedListRequested event)
{
    CaseAssemblyBulkState next = state();
    next.verifiedList = m_repo.getVerifiedSlides(next.groupBy, next.searchQuery);
    next.isLoading = false;
    emitState(next);
    if (event.runValidation)
        add(RunValidationRequested{event.executionType, event.item});
}

void CaseAssemblyBulkBloc::on(SearchVerifiedListRequested event)
{
    // On either tab the list is searched anew: the failed tab shows the failed slides of what the
    // search finds, and an empty search shows everything again.
    CaseAssemblyBulkState next = state();
    next.searchQuery = event.query.trimmed();
    next.isLoading = false;
    next.failedList.clear();
    next.verifiedList = m_repo.getVerifiedSlides(next.groupBy, next.searchQuery);
    emitState(next);
}

void CaseAssemblyBulkBloc::on(VerifiedListGroupingChanged event)
{
    CaseAssemblyBulkState next = state();
    next.isLoading = false;
    next.verifiedList = m_repo.getVerifiedSlides(event.groupBy, next.searchQuery);
    next.groupBy = event.groupBy;
    emitState(next);
}

void CaseAssemblyBulkBloc::on(BulkModeTabChanged event)
{
    if (event.tab == state().currentTab)
        return;
    CaseAssemblyBulkState next = state();
    next.currentTab = event.tab;
    next.failedCategoryBy = FailedBulkCategory::all;
    next.failedList.clear();
    // The tab shows the list as it is now, whatever an earlier tab left.
    next.verifiedList = m_repo.getVerifiedSlides(next.groupBy, next.searchQuery);
    emitState(next);
}

void CaseAssemblyBulkBloc::on(FailedCategoryOnChange event)
{
    if (event.category == state().failedCategoryBy)
        return;
    CaseAssemblyBulkState next = state();
    next.failedCategoryBy = event.category;
    next.failedList.clear();
    emitState(next);
}

void CaseAssemblyBulkBloc::on(BulkModeScanInputChanged)
{
    CaseAssemblyBulkState next = state();
    next.isNumericInput = !next.isNumericInput;
    emitState(next);
}

void CaseAssemblyBulkBloc::on(ClearBulkListCacheRequested)
{
    ++m_run;
    m_finishing = false;
    m_finishToPackage = false;
    m_finishPackageId = 0;
    try {
        m_repo.clearSlidesFromBox();
    } catch (...) {
        Console::line(QStringLiteral("Error emptying the bulk box: "),
                      Console::describe(std::current_exception()));
    }
    emitState(CaseAssemblyBulkState{});
    wake(); // what waited for this run ends
}

// ---- scan ----------------------------------------------------------------------------------------------

std::optional<BulkEntry> CaseAssemblyBulkBloc::matchIn(const QList<BulkEntry>& list, const QString& key) const
{
    // Compared in place: a run of thousands of slides makes no copy per scan.
    for (const BulkEntry& e : list)
        if (QStringView(e.item.slideSequenceLabel).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return e;
    return std::nullopt;
}

void CaseAssemblyBulkBloc::makeCurrent(const BulkEntry& entry)
{
    CaseAssemblyBulkState next = state();
    next.currentVerifiedSlide = entry;
    emitState(next);
}

BulkScanItem CaseAssemblyBulkBloc::barcodeMismatchPlaceholder(const QString& text)
{
    BulkScanItem i;
    i.caseId = m_nextPlaceholderCase--;
    i.accessionNumber = text;
    i.slideSequenceLabel = text;
    const QString na = QStringLiteral("N/A");
    i.displayLabel = i.facilityName = i.cPTCodes = i.jarSequence = i.jarSequenceLabel = i.cassetteSequence =
        i.slideSequence = i.procedureName = na;
    i.blocksPerJar = QStringLiteral("0");
    i.isBarCodeMisMatch = true;
    i.isPreviousStateValidated = true;
    i.isDigitalPathEnabled = false;
    i.createdAt = QDateTime::currentDateTime();
    return i;
}

void CaseAssemblyBulkBloc::handOn(const SlideFetchRequested& event)
{
    if (event.isMismatchRescan) {
        add(SlideMarkedAsVerified{true, event.mismatchItem});
        return;
    }
    // One overlay at a time: an open one takes the new current slide itself. A scan made in an
    // overlay that closed while its look-up was out opens a new one, so it is still handed over.
    if (m_overlay && !m_overlay->isOpen())
        m_overlay->open([this](BulkScanType reason) { overlayClosed(reason); });
}

QCoro::Task<> CaseAssemblyBulkBloc::on(SlideFetchRequested event)
{
    const quint64 run = m_run;
    const QString text = event.labelId.trimmed();
    const QString key = text.toLower();
    if (key.isEmpty())
        co_return;
    // The run is saved and its screen about to close: a scan taken now would be in no save.
    if (m_savedRun == m_run) {
        Utils::loadAudio(Sounds::errorBuzz);
        Utils::showSnackBar(kScanAfterSave);
        co_return;
    }
    Utils::loadAudio(Sounds::success);
    QPointer<CaseAssemblyBulkBloc> self(this);
    // A full load replaces the box, and a label already asked of the back end is in it once the
    // answer lands: the scan is matched after them, never against a box about to change.
    if (m_loads > 0 || m_lookUps.contains(key)) {
        // Named, not a temporary of the co_await: GCC destroys a lambda temporary there twice.
        const std::function<bool()> busy = [this, key] { return m_loads > 0 || m_lookUps.contains(key); };
        if (!co_await waitWhile(busy, run))
            co_return;
    }

    if (std::optional<BulkEntry> hit = matchIn(state().verifiedList, key)) {
        // The overlay shows the repeat as a duplicate; the box marks both entries once the repeat
        // is stored as an entry of its own.
        if (!hit->item.isIsolated)
            hit->item.isDuplicateSlide = true;
        makeCurrent(*hit);
        handOn(event);
        if (!hit->item.isIsolated) {
            Utils::showSnackBar(kDuplicate);
            Utils::loadAudio(Sounds::errorBuzz);
        }
        co_return;
    }
    // The box's index of scanned labels, not a walk over a whole laboratory's slides.
    const auto fromBox = [&]() -> bool {
        const std::optional<BulkEntry> found = m_repo.local().firstByMatchKey(key);
        if (!found)
            return false;
        if (!found->item.isPreviousStateValidated) {
            Utils::showSnackBar(kPreviousState);
            Utils::loadAudio(Sounds::errorBuzz);
        }
        makeCurrent(*found);
        handOn(event);
        return true;
    };
    if (fromBox())
        co_return;
    m_lookUps.insert(key);
    bool appended = false;
    try {
        appended = co_await m_repo.appendSlides(text, runIsCurrent(run));
    } catch (...) {
        Console::line(QStringLiteral("Error looking up a bulk scan: "),
                      Console::describe(std::current_exception()));
    }
    if (!self)
        co_return;
    m_lookUps.remove(key);
    wake();
    if (run != m_run)
        co_return; // the bulk screen closed meanwhile
    // originalBoxList stays the box as loaded: copying a whole laboratory's slides on each
    // appended label would hold the screen up; nothing reads the appended records from it.
    if (appended && fromBox())
        co_return;
    makeCurrent(BulkEntry{QString(), barcodeMismatchPlaceholder(text)});
    handOn(event);
    Utils::showSnackBar(kMismatch);
    Utils::loadAudio(Sounds::errorBuzz);
}

void CaseAssemblyBulkBloc::overlayClosed(BulkScanType)
{
    if (currentScanList.isEmpty())
        return;
    pendingVerifyList.append(currentScanList);
    currentScanList.clear();
    add(SlideMarkedAsVerified{false, std::nullopt});
}

// ---- verification -------------------------------------------------------------------------------------

QCoro::Task<> CaseAssemblyBulkBloc::on(SlideMarkedAsVerified event)
{
    if (m_loads > 0) {
        // The box is being replaced: the hand-over is written into the new one.
        const quint64 run = m_run;
        QPointer<CaseAssemblyBulkBloc> self(this);
        ++m_verifying;
        const std::function<bool()> loading = [this] { return m_loads > 0; };
        const bool goOn = co_await waitWhile(loading, run);
        if (!self)
            co_return;
        --m_verifying;
        wake();
        if (!goOn)
            co_return;
    }
    BulkScanLocalSource& local = m_repo.local();
    const auto verifiedBefore = [&local](const QString& label) {
        for (const BulkEntry& e : local.findItemsByLabelId(label))
            if (e.item.isSlideVerified)
                return true;
        return false;
    };
    if (event.isMismatchRescan) {
        std::optional<BulkEntry> current = state().currentVerifiedSlide;
        if (!current || !event.mismatchItem)
            co_return;
        BulkScanItem item = current->item;
        item.isSlideVerified = true;
        const QString label = item.slideSequenceLabel;
        try {
            if (!item.isBarCodeMisMatch && verifiedBefore(label)) {
                // Another physical slide of a label already verified: the verified entry stays,
                // the re-scan takes the mismatch's place as an entry of its own, both duplicates.
                local.deleteDuplicateSlide(event.mismatchItem->key);
                item.isDuplicateSlide = true;
                local.addSingleBulkItemToBox(item);
                local.markSlideDuplicate(label);
            } else {
                item.isDuplicateSlide = false;
                // Counted as a hand-over counts: from the box's count, and on the case's other
                // slides not verified.
                if (const std::optional<BulkEntry> stored =
                        current->key.isEmpty() ? std::nullopt : local.entry(current->key))
                    item.verifiedSlides = stored->item.verifiedSlides;
                local.reScanBarCodeMisMatch(item, event.mismatchItem->key);
                if (!item.isBarCodeMisMatch)
                    local.updateRemainSlideCountInBoxList(item.accessionNumber);
            }
        } catch (...) {
            Utils::showSnackBar(kNotStored + label);
            Utils::loadAudio(Sounds::errorBuzz);
            co_return;
        }
        add(RefreshVerifiedListRequested{true, std::nullopt, ValidationExecutionType::rescanBarcode});
        co_return;
    }
    if (pendingVerifyList.isEmpty())
        co_return;
    // The validation run takes the pending records; they stay until it does.
    for (const BulkEntry& pending : std::as_const(pendingVerifyList)) {
        BulkScanItem item = pending.item;
        const QString label = item.slideSequenceLabel;
        try {
            const std::optional<BulkEntry> stored =
                pending.key.isEmpty() ? std::nullopt : local.entry(pending.key);
            if (stored) {
                // The box's assignment, not the one of the scan: an assignment that answered while
                // the slide sat in the overlay has changed it.
                item.pathologist = stored->item.pathologist;
                item.pathUserId = stored->item.pathUserId;
                item.pathAccountId = stored->item.pathAccountId;
                item.pathologistFontColor = stored->item.pathologistFontColor;
                item.pathologistBackgroundColor = stored->item.pathologistBackgroundColor;
            }
            if (item.isIsolated) {
                item.isSlideVerified = true;
                item.isIsolated = false;
                local.reverifyIsolatedSlide(label, item);
                continue;
            }
            item.isSlideVerified = true;
            const bool repeated = verifiedBefore(label);
            item.isDuplicateSlide = repeated;
            // Not a record of the box (a placeholder has no key): stored as a new entry.
            if (!stored) {
                if (!local.addBarcodeMismatch(label, item))
                    throw std::runtime_error("not stored");
            } else if (repeated) {
                // A repeated scan of a verified slide gets its own entry, search or not; the two
                // are duplicates while both exist.
                local.addSingleBulkItemToBox(item);
                local.markSlideDuplicate(label);
            } else {
                // The box's count, not the one of the scan: a slide of the same case handed over
                // just before has raised it.
                item.verifiedSlides = stored->item.verifiedSlides;
                local.updateSlideByLabelId(label, item);
                local.updateRemainSlideCountInBoxList(item.accessionNumber);
            }
        } catch (...) {
            // No scan is silently lost.
            Utils::showSnackBar(kNotStored + label);
            Utils::loadAudio(Sounds::errorBuzz);
        }
    }
    add(RefreshVerifiedListRequested{true, std::nullopt, ValidationExecutionType::none});
}

#include "moc_CaseAssemblyBulkBloc.cpp"
