#pragma once

// One slide package: the app bar (number, creator, receiver, Save, Mark as Sent or Revert), the
// shipping card, and the package's slides with search, grouping and the move / delete actions.
// Everything it loads or changes goes through PackageDetailsBloc and EditPackageBloc.

#include "data/models/SlidePackageModels.h"
#include "utils/ScreenInterface.h"
#include "view/case_assembly_module/case_assembly_home/GroupByDropdownPackageDetails.h"
#include "view/case_assembly_module/case_assembly_home/bloc/PackageSlidesRules.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class EditPackageBloc;
class PackageDetailsBloc;
class PackageShippingCard;
class PackageSlideActions;
class QLabel;
class QLineEdit;
class QStackedLayout;
class QVBoxLayout;

class PackageDetailsView : public QWidget {
    Q_OBJECT
public:
    struct Args {
        qint64 packageId = 0;
        bool isSentSelected = false;
        std::optional<CaseAssemblyFilterModel> filter; // the list's request, reloaded after a revert
        std::optional<CaseAssemblyPackageModel> row;   // the package's row of the list
    };
    static inline const QString kNoDetails = QStringLiteral("No package details found");
    static inline const QString kNoAddresses = QStringLiteral("No addresses available");
    static inline const QString kAddressError = QStringLiteral("Error fetching addresses");
    static inline const QString kLeaveQuestion =
        QStringLiteral("You have modified the data on this page. Do you wish to save these changes?");

    explicit PackageDetailsView(Args args, QWidget* parent = nullptr);
    ~PackageDetailsView() override;

    // The bulk scan screen in add-to-package mode for these details; the one place that opens it.
    static RouteRequest addSlideRoute(const SlidePackageDetailsModel& details);

    std::optional<BulkListGroupBy> groupBy() const { return m_groupBy; }

private:
    QWidget* buildAppBar();
    QWidget* buildBody();
    QLayout* buildSearchBar(QWidget* content);
    void onDetailsState();
    void onEditState();
    void renderAppBar();
    void renderBody();
    void renderTable();
    void requestLists(const SlidePackageDetailsModel& details, bool onlyEmpty);
    // True when the request went out.
    bool send(bool isSave, bool isFromRevert);
    void close(bool reload);
    // The shipping card differs from the package as loaded or last saved.
    bool edited() const;
    // Asks before the edits are dropped: "Yes" saves and leaves once saved, "No" leaves.
    QCoro::Task<> leave();
    bool ownDetailsLoaded() const;
    // The couriers this page asked for have answered (or failed).
    bool carriersIn() const;

    Args m_args;
    PackageDetailsBloc& m_details;
    EditPackageBloc& m_edit;

    // App bar.
    QLabel* m_number = nullptr;
    QLabel* m_creator = nullptr;
    QLabel* m_receiver = nullptr;
    QLabel* m_location = nullptr;

    // Body states.
    QStackedLayout* m_bodyStack = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_errorBox = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_content = nullptr;

    PackageShippingCard* m_card = nullptr;
    PackageSlideActions* m_actions = nullptr;

    // Search bar and table.
    QLineEdit* m_search = nullptr;
    GroupByDropdownPackageDetails* m_groupByButton = nullptr;
    QWidget* m_tableHost = nullptr;
    QVBoxLayout* m_tableLayout = nullptr;
    QPointer<QWidget> m_table;

    std::optional<BulkListGroupBy> m_groupBy;
    QString m_searchText;
    std::optional<SlidePackageDetailsModel> m_lastSeen;
    bool m_sawLoading = false;
    std::optional<QString> m_loadError;
    bool m_markingAsSent = false;
    bool m_closing = false;
    std::optional<packageslides::ShippingFields> m_savedFields;  // the card as loaded or last saved
    std::optional<packageslides::ShippingFields> m_savingFields; // what a save still out sent
    bool m_closeAfterSave = false;
    bool m_carriersAsked = false;
    struct HeldSend {
        bool isSave = false;
        bool isFromRevert = false;
    };
    std::optional<HeldSend> m_heldSend; // pressed before the couriers were in
};
