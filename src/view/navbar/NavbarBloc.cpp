#include "view/navbar/NavbarBloc.h"

#include "data/repository/NavbarRepo.h"

NavbarBloc::NavbarBloc(NavbarRepo& repo, QObject* parent) : Bloc(NavbarInitial{}, parent), m_repo(repo)
{
}

QCoro::Task<> NavbarBloc::on(GetCaseAttributeCount event)
{
    const quint64 request = ++m_latestRequest;
    const CaseAttributeCount counts = co_await m_repo.getCaseAttributeCount(event.caseId);
    if (request != m_latestRequest)
        co_return;
    emitState(NavbarLoaded{counts.qaCount, counts.flagCount, counts.attachmentCount});
}
