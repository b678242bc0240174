#include "view/settings/bloc/GrossingTemplateBloc.h"

#include "data/repository/GrossingAreaRepo.h"
#include "utils/Console.h"
#include "utils/Utils.h"

#include <QTimer>

GrossingTemplateBloc::GrossingTemplateBloc(GrossingTemplateRepo& repo, GrossingAreaRepo& areaRepo,
                                           QObject* parent)
    : Bloc(GrossingTemplateInitial{}, parent), m_repo(repo), m_areaRepo(areaRepo)
{
}

void GrossingTemplateBloc::showSnackBar(const QString& text)
{
    // A new snack bar replaces the one showing.
    Utils::showSnackBar(text);
}

void GrossingTemplateBloc::reload(const QString& caseType)
{
    // Runs after the handler that asked for it.
    QTimer::singleShot(0, this, [this, caseType] { add(GetAllGrossingTempleteDataEvent{caseType}); });
}

QCoro::Task<> GrossingTemplateBloc::on(GetCaseTypeEvent)
{
    const QPointer<GrossingTemplateBloc> self(this);
    emitState(GrossingTemplateLoadingState{});
    Utils::showCommonLoadingIndicator();
    std::optional<QList<OrgCaseTypeModel>> types;
    bool failed = false;
    try {
        types = co_await m_repo.getOrgCaseType();
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed || !types) {
        emitState(GrossingTemplateLoadedState{QList<OrgCaseTypeModel>{}, std::nullopt, std::nullopt});
        showSnackBar(kNoCaseTypes);
    } else if (types->size() == 1) {
        emitState(GrossingTemplateLoadedState{*types, std::nullopt, std::nullopt});
        reload(types->first().caseType);
    } else {
        emitState(
            GrossingTemplateLoadedState{*types, QList<GrossTemplatesModel>{}, QList<TemplateSiteModel>{}});
    }
    Utils::closeCommonLoadingIndicator();
}

QCoro::Task<> GrossingTemplateBloc::on(GetAllGrossingTempleteDataEvent event)
{
    const QPointer<GrossingTemplateBloc> self(this);
    Utils::showCommonLoadingIndicator();
    try {
        // Both at the same time.
        auto templatesTask = m_areaRepo.getGrossTemplatesData(event.caseType, true, QString(), QString());
        auto sitesTask = m_repo.gettemplatesites(event.caseType);
        QList<GrossTemplatesModel> templates = co_await std::move(templatesTask);
        std::optional<QList<TemplateSiteModel>> sites = co_await std::move(sitesTask);
        if (!self)
            co_return;
        if (sites) {
            if (std::holds_alternative<GrossingTemplateInitial>(state()))
                emitState(GrossingTemplateLoadedState{});
            const GrossingTemplateLoadedState current = loaded() ? *loaded() : GrossingTemplateLoadedState{};
            emitState(current.copyWith(templates, *sites));
        } else {
            emitState(GrossingTemplateLoadedState{std::nullopt, templates, QList<TemplateSiteModel>{}});
            showSnackBar(kNoSites);
        }
    } catch (...) {
        Console::line(QStringLiteral("GrossingTemplateBloc: Error loading templates: "),
                      Console::describe(std::current_exception()));
        if (!self)
            co_return;
        emitState(GrossingTemplateLoadedState{std::nullopt, QList<GrossTemplatesModel>{},
                                              QList<TemplateSiteModel>{}});
        showSnackBar(kNoSites);
    }
    Utils::closeCommonLoadingIndicator();
}

QCoro::Task<> GrossingTemplateBloc::on(AddOrEditGrossingTemplateEvent event)
{
    const QPointer<GrossingTemplateBloc> self(this);
    Utils::showCommonLoadingIndicator();
    const QString answer = (co_await m_repo.addOrEditGrossingTemplate(event.request)).toLower();
    if (!self)
        co_return;
    Utils::closeCommonLoadingIndicator();
    const bool dialogOpen = !event.dialogKey.owner.isNull();
    auto inDialog = [&](const QString& text) {
        if (dialogOpen && event.dialogKey.showMessage)
            event.dialogKey.showMessage(text);
    };
    const QString mode = event.request.modeOfOperation.toLower();
    if (answer == QStringLiteral("already exist")) {
        inDialog(kNameExists);
    } else if (answer == QStringLiteral("ok")) {
        if (mode == QStringLiteral("new") && event.closeOnSuccess) {
            showSnackBar(kAdded);
            if (dialogOpen && event.dialogKey.close)
                event.dialogKey.close();
            reload(event.request.caseType);
        } else if (mode == QStringLiteral("new")) {
            inDialog(kAdded);
            if (event.onSaved)
                event.onSaved();
            reload(event.request.caseType);
        } else if (mode == QStringLiteral("update") && event.closeOnSuccess) {
            showSnackBar(kUpdated);
            if (dialogOpen && event.dialogKey.close)
                event.dialogKey.close();
            reload(event.request.caseType);
        }
    } else {
        // The dialog keeps its input and says the save did not happen.
        inDialog(kSaveFailed);
    }
}

QCoro::Task<> GrossingTemplateBloc::on(DeleteGrossingTemplateEvent event)
{
    const QPointer<GrossingTemplateBloc> self(this);
    Utils::showCommonLoadingIndicator();
    const QString answer =
        (co_await m_repo.deleteGrossingTemplate(event.orgGrossTempID, event.organizationId, event.caseType))
            .toLower();
    if (!self)
        co_return;
    Utils::closeCommonLoadingIndicator();
    if (answer == QStringLiteral("ok"))
        showSnackBar(kDeleted);
    else if (answer == QStringLiteral("failed to delete template"))
        showSnackBar(kInUse);
    else
        showSnackBar(kDeleteFailed);
    reload(event.caseType);
}

QCoro::Task<> GrossingTemplateBloc::on(SwapBetweenTempleteDataEvent event)
{
    const QPointer<GrossingTemplateBloc> self(this);
    Utils::showCommonLoadingIndicator();
    const bool swapped = co_await m_repo.swapGrossingTemplates(event.draggedTempID, event.swappedTempID,
                                                               event.organizationID, event.caseType);
    if (!self)
        co_return;
    if (swapped)
        reload(event.caseType);
    else
        showSnackBar(kSwapFailed);
    Utils::closeCommonLoadingIndicator();
}

#include "moc_GrossingTemplateBloc.cpp"
