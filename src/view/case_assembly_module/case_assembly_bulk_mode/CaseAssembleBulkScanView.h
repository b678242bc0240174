#pragma once

// Bulk mode's screen: a scan field whose every scan opens the current-scans overlay, the verified
// slides as a table of cards with search, grouping and the scanned/failed tabs, Finish and Exit.
// It owns no bulk data: it draws CaseAssemblyBulkBloc's state and sends its events.

#include "data/models/SlidePackageModels.h"
#include "utils/Async.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/CurrentBulkScanOverlay.h"

#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

class BarcodeKeyboardListener;
class QToolButton;

class BulkModeFailedDropdown;
class BulkModeListView;
class BulkModeTableHeader;
class GroupByDropdownPackageDetails;
class LoadingGuard;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

class CaseAssembleBulkScanView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kExitQuestion = QStringLiteral(
        "Scanned slides are still incomplete and will be excluded from the package. Proceeding will also "
        "exit Bulk Scan mode. Do you want to proceed?");
    static inline const QString kNotFound = QStringLiteral("Record not Found");
    static inline const QString kStart = QStringLiteral("Start Scanning to add slide to this package");
    // Bulk mode has no package to speak of.
    static inline const QString kStartBulk = QStringLiteral("Start Scanning to verify slides");

    // Bulk mode with the landing's label, or add-to-package mode when `isAddToPackage` is set
    // and a package is given (package details' "Add Slide").
    explicit CaseAssembleBulkScanView(const QString& initialScan,
                                      std::optional<SlidePackageDetailsModel> packageDetails = std::nullopt,
                                      bool isAddToPackage = false, QWidget* parent = nullptr);
    ~CaseAssembleBulkScanView() override;

    CurrentBulkScanOverlayOpener& overlay() { return *m_overlay; }
    bool isAddToPackage() const { return m_package.has_value(); }
    BulkModeListView* list() const { return m_list; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* buildPackageBar();
    void renderPackageBar();
    void assignFlow();
    void heardScan(const QString& code);
    QCoro::Task<> saveAfterRetry();
    // Removes this screen's route, whatever lies above it.
    void closeOwnRoute();
    void render();
    void verifyScan();
    // Finish and "Add to Package" stay off from a press until the screen closes, unless the save
    // is refused or fails.
    void setFinishEnabled(bool enabled);
    void onTabChange(BulkModeTab tab);
    void save();
    void exitAlert();
    QCoro::Task<> askExit();
    void closeScreen();

    CaseAssemblyBulkBloc& m_bloc;
    std::optional<SlidePackageDetailsModel> m_package; // set in add-to-package mode
    std::unique_ptr<CurrentBulkScanOverlayOpener> m_overlay;
    BarcodeKeyboardListener* m_listener = nullptr;
    bool m_saving = false;
    std::unique_ptr<LoadingGuard> m_loadGuard; // while the box this screen scans into is loaded
    QWidget* m_finish = nullptr;
    QString m_chipStyle;
    QToolButton* m_assign = nullptr;
    QPushButton* m_addToPackage = nullptr;
    QTimer m_searchTimer;
    bool m_isSaveRequested = false;
    bool m_closed = false;

    QLineEdit* m_scan = nullptr;
    QLineEdit* m_search = nullptr;
    GroupByDropdownPackageDetails* m_groupBy = nullptr;
    QPushButton* m_scannedChip = nullptr;
    BulkModeFailedDropdown* m_failedChip = nullptr;
    QWidget* m_searchRow = nullptr;
    QLabel* m_failedTitle = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_loading = nullptr;
    BulkModeTableHeader* m_tableHeader = nullptr;
    BulkModeListView* m_list = nullptr;
};
