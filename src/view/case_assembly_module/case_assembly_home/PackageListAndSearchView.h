#pragma once

// The "Packages" tab of the case-assembly home: the filter bar, the six-column package list that
// pages as it scrolls, and the row icons that mark a package as sent or revert it.

#include "data/models/PathologistModels.h"
#include "data/models/SlidePackageModels.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class CaseAssemblyPackageBloc;
class EditPackageBloc;
class CaseassemblyPachagesRepo;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

class PackageListAndSearchView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kDetailsRoute = QStringLiteral("packageDetails");

    explicit PackageListAndSearchView(QWidget* parent = nullptr);

    // The request record of the current choices; nothing without a laboratory account.
    std::optional<CaseAssemblyFilterModel> constructFilterModel(qint64 page = 1) const;

private:
    void onInitialAction();
    void onPaginationAction();
    QCoro::Task<> onRefreshCurrentPage();
    void refresh(bool applied);
    void clearAll();
    void render();
    void renderChoices();
    QWidget* buildRow(const CaseAssemblyPackageModel& package, int index);
    void openPackage(const CaseAssemblyPackageModel& package);
    QCoro::Task<> handleMarkAsSent(CaseAssemblyPackageModel package);
    bool eventFilter(QObject* watched, QEvent* event) override;

    CaseAssemblyPackageBloc& m_bloc;
    EditPackageBloc& m_edit;
    CaseassemblyPachagesRepo& m_repo;

    // Choices
    bool m_isSentSelected = false;
    QString m_timeRange = QStringLiteral("Last 24 hrs");
    QString m_packageNumber;
    std::optional<CaseAssemblyPathModel> m_pathologist;
    std::optional<ReadingLocationModel> m_shipTo;
    std::optional<CaseAssemblyCreatedByModel> m_createdBy;
    QString m_myCommonKey;
    QString m_myName;

    QComboBox* m_status = nullptr;
    QComboBox* m_time = nullptr;
    QLineEdit* m_number = nullptr;
    QComboBox* m_pathCombo = nullptr;
    QComboBox* m_shipCombo = nullptr;
    QComboBox* m_creatorCombo = nullptr;
    QPushButton* m_clear = nullptr;
    QWidget* m_filterBar = nullptr;
    QWidget* m_header = nullptr;
    QLabel* m_loading = nullptr;
    QLabel* m_empty = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_rowsHost = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QList<QWidget*> m_rowWidgets;
    bool m_reloading = false;
    bool m_updatingChoices = false;
};
