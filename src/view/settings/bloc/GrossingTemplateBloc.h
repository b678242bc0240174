#pragma once

// The app-wide state of the gross-description template administration: the organisation's case
// types, the templates and body sites of the chosen case type, and the changes to templates, each
// followed by a reload and a snack bar.

#include "data/models/GrossTemplatesModel.h"
#include "data/models/OrgCaseTypeModel.h"
#include "data/models/TemplateSiteModel.h"
#include "data/repository/GrossingTemplateRepo.h"
#include "utils/Bloc.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <functional>
#include <optional>
#include <variant>

class GrossingAreaRepo;

struct GrossingTemplateInitial {
    bool operator==(const GrossingTemplateInitial&) const = default;
};
struct GrossingTemplateLoadingState {
    bool operator==(const GrossingTemplateLoadingState&) const = default;
};
struct GrossingTemplateLoadedState {
    std::optional<QList<OrgCaseTypeModel>> caseTypes;
    std::optional<QList<GrossTemplatesModel>> grossTemplates;
    std::optional<QList<TemplateSiteModel>> templateSites;

    // Replaces the templates and the sites, keeps the case types.
    GrossingTemplateLoadedState copyWith(QList<GrossTemplatesModel> templates,
                                         QList<TemplateSiteModel> sites) const
    {
        return {caseTypes, std::move(templates), std::move(sites)};
    }
    bool operator==(const GrossingTemplateLoadedState&) const = default;
};
using GrossingTemplateState =
    std::variant<GrossingTemplateInitial, GrossingTemplateLoadingState, GrossingTemplateLoadedState>;

// How the state holder reaches the add or edit dialog that sent a save: its message line and its
// closing. The owner guards against a dialog closed meanwhile.
struct GrossingTemplateDialogKey {
    QPointer<QObject> owner;
    std::function<void(const QString&)> showMessage;
    std::function<void()> close;
    bool operator==(const GrossingTemplateDialogKey& o) const { return owner == o.owner; }
};

struct GetCaseTypeEvent {
    bool operator==(const GetCaseTypeEvent&) const = default;
};
struct GetAllGrossingTempleteDataEvent {
    QString caseType;
    bool operator==(const GetAllGrossingTempleteDataEvent&) const = default;
};
struct AddOrEditGrossingTemplateEvent {
    GrossingTemplateRepo::SaveRequest request;
    bool closeOnSuccess = true;
    GrossingTemplateDialogKey dialogKey;
    std::function<void()> onSaved;
    bool operator==(const AddOrEditGrossingTemplateEvent& o) const
    {
        return request == o.request && closeOnSuccess == o.closeOnSuccess && dialogKey == o.dialogKey;
    }
};
struct DeleteGrossingTemplateEvent {
    qint64 orgGrossTempID = 0;
    qint64 organizationId = 0;
    QString caseType;
    bool operator==(const DeleteGrossingTemplateEvent&) const = default;
};
struct SwapBetweenTempleteDataEvent {
    QString draggedTempID;
    QString swappedTempID;
    QString organizationID;
    QString caseType;
    bool operator==(const SwapBetweenTempleteDataEvent&) const = default;
};
using GrossingTemplateEvent =
    std::variant<GetCaseTypeEvent, GetAllGrossingTempleteDataEvent, AddOrEditGrossingTemplateEvent,
                 DeleteGrossingTemplateEvent, SwapBetweenTempleteDataEvent>;

class GrossingTemplateBloc : public Bloc<GrossingTemplateBloc, GrossingTemplateState, GrossingTemplateEvent> {
    Q_OBJECT
public:
    static inline const QString kNoCaseTypes = QStringLiteral("No case types found");
    static inline const QString kNoSites = QStringLiteral("No sites found");
    static inline const QString kNameExists = QStringLiteral("Template Name Already Exists");
    static inline const QString kAdded = QStringLiteral("Template Added Successfully");
    static inline const QString kUpdated = QStringLiteral("Template Updated Successfully");
    static inline const QString kDeleted = QStringLiteral("Template deleted Successfully");
    static inline const QString kInUse = QStringLiteral("Template is already in use and cannot be deleted");
    static inline const QString kDeleteFailed = QStringLiteral("Failed to delete the template");
    static inline const QString kSwapFailed = QStringLiteral("Swap Failed");
    // Shown inside the dialog for a save answered with nothing or an unknown message.
    static inline const QString kSaveFailed = QStringLiteral("Failed to save the template");

    GrossingTemplateBloc(GrossingTemplateRepo& repo, GrossingAreaRepo& areaRepo, QObject* parent = nullptr);

    const GrossingTemplateLoadedState* loaded() const
    {
        return std::get_if<GrossingTemplateLoadedState>(&state());
    }

    QCoro::Task<> on(GetCaseTypeEvent event);
    QCoro::Task<> on(GetAllGrossingTempleteDataEvent event);
    QCoro::Task<> on(AddOrEditGrossingTemplateEvent event);
    QCoro::Task<> on(DeleteGrossingTemplateEvent event);
    QCoro::Task<> on(SwapBetweenTempleteDataEvent event);

    static void showSnackBar(const QString& text);

private:
    void reload(const QString& caseType);
    // The save of a new template whose answer was lost: its case type's templates are read first;
    // true when they hold it (nothing more to send), false when it must be sent; absent when the
    // read failed too (still unknown: nothing is sent).
    QCoro::Task<std::optional<bool>> storedMeanwhile(GrossingTemplateRepo::SaveRequest request);

    GrossingTemplateRepo& m_repo;
    GrossingAreaRepo& m_areaRepo;
    // A template whose deletion went out without a usable answer: it may be gone.
    std::optional<qint64> m_unconfirmedDelete;
    // A new template sent without a usable answer: it may be stored.
    std::optional<GrossingTemplateRepo::SaveRequest> m_unconfirmedNew;
    // Case types (lower case) whose order is unknown after an unanswered swap, with the number of
    // template reads started by then: only a read started later shows the order as it is now.
    QHash<QString, int> m_orderUnconfirmed;
    int m_templateReads = 0;
};
