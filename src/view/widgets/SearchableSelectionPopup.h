#pragma once

#include "data/models/SlidePackageModels.h"
#include "view/widgets/SelectionDialogBase.h"
#include "view/widgets/bloc/CaseAssemblySelectionLink.h"

#include <QColor>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

// One footer button of the selection popup.
struct SearchableSelectionAction {
    QString label;
    QColor backgroundColor{0x00, 0x5A, 0x9E};
    QColor textColor = Qt::white;
    int minWidth = 120;
    int maxWidth = 200;
    int height = 44;
};

// Picks one item from a searchable grid of cards and confirms it with "Done". Generic over the
// item type (items travel as QVariant). For slide packages "Done" hands the move to pathologist
// assignment and the popup closes itself once the package edit that follows has succeeded.
class SearchableSelectionPopup : public SelectionDialogBase {
    Q_OBJECT
public:
    struct Options {
        std::optional<SlidePackageDetailsModel> packageDetails; // the package the slide leaves
        std::optional<PackageSlideModel> slide;                 // the slide to move
        QString title;
        QVariantList items;
        std::function<QString(const QVariant&)> searchText;
        QString notice;
        QString searchHint;
        QMargins gridMargins{24, 12, 24, 0};
        double widthShare = 0.85;
        double cardWidth = 230;
        QList<SearchableSelectionAction> actions{{QStringLiteral("Done")}};
        CaseAssemblySelectionLink* link = nullptr; // case assembly's side, for packages
        // The chosen item after "Done" for other item types; nothing after the close button.
        std::function<void(std::optional<QVariant>)> onResult;
    };

    static inline const QString kPackageTitle = QStringLiteral("Select Package");
    static inline const QString kPackageHint = QStringLiteral("Search Package");
    static inline const QString kPackageNotice = QStringLiteral(
        "The assigned pathologist will be updated to match the pathologist of this newly selected "
        "package, based on this slide movement.");
    static constexpr int kEmptyPackageCloseMs = 100;

    // The package move of the package details: every package but the current one.
    static Options packageMove(const SlidePackageDetailsModel& details, const PackageSlideModel& slide,
                               const QList<CaseAssemblyPackageModel>& packages,
                               CaseAssemblySelectionLink* link);

    SearchableSelectionPopup(QWidget* window, Options options);
    ~SearchableSelectionPopup() override;

    QString query() const { return m_query; }
    std::optional<int> selectedIndex() const { return m_selected; }
    int columns() const { return m_columns; }
    int cells() const { return m_cells; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dismissRequested() override;

private:
    void setQuery(const QString& query);
    void rebuildGrid();
    void placeCells();
    void select(int index);
    void done();
    void onEditPackageSuccess();
    void onPackageDetailsChanged();
    bool isPackage(const QVariant& item) const;

    Options m_options;
    QString m_query;
    std::optional<int> m_selected;
    bool m_closing = false;
    QList<int> m_visible;
    int m_columns = 1;
    int m_cells = 0;
    QLineEdit* m_search = nullptr;
    QToolButton* m_clear = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_gridHost = nullptr;
    QLabel* m_noRecords = nullptr;
    QList<QWidget*> m_cellWidgets;
    QList<QPushButton*> m_actionButtons;
};
