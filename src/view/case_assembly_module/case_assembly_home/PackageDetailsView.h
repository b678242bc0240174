#pragma once

// One slide package: the app bar (number, creator, receiver, Save, Mark as Sent or Revert), the
// shipping card, and the package's slides with search, grouping and the move / delete actions.
// Everything it loads or changes goes through PackageDetailsBloc and EditPackageBloc.

#include "data/models/SlidePackageModels.h"
#include "utils/ScreenInterface.h"
#include "view/case_assembly_module/case_assembly_home/bloc/PackageSlidesRules.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class CustomDropdown;
class EditPackageBloc;
class PackageDetailsBloc;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

// "Group By" with its floating list of "All", "Pathologist", "Case"; the button's text never
// changes.
class GroupByDropdownPackageDetails : public QWidget {
    Q_OBJECT
public:
    explicit GroupByDropdownPackageDetails(std::function<void(BulkListGroupBy)> onChanged,
                                           QWidget* parent = nullptr);
    ~GroupByDropdownPackageDetails() override;

    bool isOpen() const;
    void toggle();
    void close();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    std::function<void(BulkListGroupBy)> m_onChanged;
    QPushButton* m_button = nullptr;
    QPointer<QFrame> m_list;
};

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

    explicit PackageDetailsView(Args args, QWidget* parent = nullptr);
    ~PackageDetailsView() override;

    // The bulk scan screen in add-to-package mode for these details; the one place that opens it.
    static RouteRequest addSlideRoute(const SlidePackageDetailsModel& details);

    std::optional<BulkListGroupBy> groupBy() const { return m_groupBy; }

private:
    void onDetailsState();
    void onEditState();
    void renderAppBar();
    void renderBody();
    void renderTable();
    void fillFields(const SlidePackageDetailsModel& details);
    void requestLists(const SlidePackageDetailsModel& details, bool onlyEmpty);
    packageslides::ShippingFields fields() const;
    void send(bool isSave, bool isFromRevert);
    void selectAddress();
    void close(bool reload);
    // Slide actions.
    void move(const SlidePackageDetailsModel& details, const PackageSlideModel& slide, bool allSlide);
    void remove(const SlidePackageDetailsModel& details, const PackageSlideModel& slide, bool allSlide);
    void removeAs(const SlidePackageDetailsModel& details, const PackageSlideModel& slide, bool allSlide,
                  const QString& actionType);
    void isolate(const SlidePackageDetailsModel& details, const PackageSlideModel& slide);
    bool ownDetailsLoaded() const;

    Args m_args;
    PackageDetailsBloc& m_details;
    EditPackageBloc& m_edit;

    // App bar.
    QLabel* m_number = nullptr;
    QLabel* m_creator = nullptr;
    QWidget* m_receiverBox = nullptr;
    QLabel* m_receiver = nullptr;
    QWidget* m_locationLine = nullptr;
    QLabel* m_location = nullptr;

    // Body states.
    QStackedLayout* m_bodyStack = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_errorBox = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_content = nullptr;

    // Shipping card.
    QLineEdit* m_recipient = nullptr;
    CustomDropdown* m_deliveryLocation = nullptr;
    QLineEdit* m_address1 = nullptr;
    QLineEdit* m_address2 = nullptr;
    QLineEdit* m_zip = nullptr;
    QLineEdit* m_city = nullptr;
    QLineEdit* m_state = nullptr;
    QLineEdit* m_tracking = nullptr;
    CustomDropdown* m_carrier = nullptr;
    QPushButton* m_selectAddress = nullptr;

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
    bool m_userPickedCarrier = false;
    packageslides::ShippingPicks m_picks;
    bool m_markingAsSent = false;
    bool m_closing = false;
};
