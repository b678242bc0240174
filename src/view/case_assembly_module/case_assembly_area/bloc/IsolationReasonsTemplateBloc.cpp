#include "view/case_assembly_module/case_assembly_area/bloc/IsolationReasonsTemplateBloc.h"

#include "data/repository/GrossingAreaRepo.h"

#include <QPointer>

bool IsolationReasonsTemplateLoaded::operator==(const IsolationReasonsTemplateLoaded& other) const
{
    if (templates.size() != other.templates.size())
        return false;
    for (qsizetype i = 0; i < templates.size(); ++i) {
        const OrganizationCommentsModel& a = templates.at(i);
        const OrganizationCommentsModel& b = other.templates.at(i);
        if (a.id != b.id || a.templateName != b.templateName || a.description != b.description)
            return false;
    }
    return true;
}

IsolationReasonsTemplateBloc::IsolationReasonsTemplateBloc(GrossingAreaRepo& repo, QObject* parent)
    : Bloc(IsolationReasonsTemplateInitial{}, parent), m_repo(repo)
{
}

QCoro::Task<> IsolationReasonsTemplateBloc::on(GetIsolationReasonsTemplateEvent event)
{
    const quint64 request = ++m_request;
    QPointer<IsolationReasonsTemplateBloc> self(this);
    emitState(IsolationReasonsTemplateLoading{});
    try {
        QList<OrganizationCommentsModel> templates = co_await m_repo.getCaseCommentsTemplateData(
            QStringLiteral("all"), event.organizationId, QStringLiteral("Isolation"));
        // Only the newest opening's answer counts.
        if (!self || request != m_request)
            co_return;
        emitState(IsolationReasonsTemplateLoaded{templates});
    } catch (...) {
        if (self && request == m_request)
            emitState(IsolationReasonsTemplateError{});
    }
}

QList<OrganizationCommentsModel> IsolationReasonsTemplateBloc::templates() const
{
    if (const auto* loaded = std::get_if<IsolationReasonsTemplateLoaded>(&state()))
        return loaded->templates;
    return {};
}

#include "moc_IsolationReasonsTemplateBloc.cpp"
