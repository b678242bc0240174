#pragma once

// The Packages tab's filter panel: six rows (status, created date, package number, pathologist,
// ship-to, creator) on the left, the chosen row's editor on the right, "Cancel" and "Done" below.

#include "view/case_assembly_module/case_assembly_home/bloc/PackageFilterRules.h"

#include <QFrame>
#include <optional>

class CaseAssemblyPackageBloc;
class DateChoiceBlock;
class HeightUnfold;
class QLineEdit;
class QPushButton;
class QStackedWidget;

class PackageFilterPanel : public QFrame {
    Q_OBJECT
public:
    PackageFilterPanel(PackageFilterViewState& filters, CaseAssemblyPackageBloc& bloc,
                       QWidget* parent = nullptr);

    void render();
    // Opens by unfolding downwards and closes by folding up, each over `unfoldMs`; not animated,
    // at once.
    void setUnfolded(bool open, bool animated);
    bool isUnfolding() const;
    static inline int unfoldMs = 300;

signals:
    // A refresh with the current choices, followed by CaseAssemblySetFilterApplied when given.
    void refreshRequested(std::optional<bool> applied);
    // The choices changed: the screen draws again.
    void changed();
    // The status editor changed the status: the rows' icons follow at once.
    void statusPicked();

private:
    QWidget* buildStatusEditor();
    QWidget* buildDateEditor();
    QWidget* buildPackageEditor();
    QWidget* buildListEditor(packagefilters::PanelRow row, QLineEdit*& search, QWidget*& error,
                             QWidget*& host);
    void selectRow(packagefilters::PanelRow row);
    void onFilterAction();
    void renderListEditor(packagefilters::PanelRow row);
    void askForListOnce(packagefilters::PanelRow row);

    PackageFilterViewState& m_filters;
    CaseAssemblyPackageBloc& m_bloc;
    HeightUnfold* m_unfold = nullptr;

    QList<QPushButton*> m_rowButtons;
    QStackedWidget* m_editors = nullptr;
    QPushButton* m_panelNew = nullptr;
    QPushButton* m_panelSent = nullptr;
    DateChoiceBlock* m_panelDates = nullptr;
    QLineEdit* m_numberField = nullptr;
    QLineEdit* m_pathSearchField = nullptr;
    QLineEdit* m_shipSearchField = nullptr;
    QLineEdit* m_creatorSearchField = nullptr;
    QWidget* m_pathError = nullptr;
    QWidget* m_shipError = nullptr;
    QWidget* m_creatorError = nullptr;
    QWidget* m_pathHost = nullptr;
    QWidget* m_shipHost = nullptr;
    QWidget* m_creatorHost = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_done = nullptr;
};
