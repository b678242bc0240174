#include "view/navbar/bloc/NavbarBloc.h"

#include "data/repository/NavbarRepo.h"

#include <QPointer>

NavbarBloc::NavbarBloc(NavbarRepo& repo, QObject* parent) : Bloc(NavbarInitial{}, parent), m_repo(repo)
{
}

NavbarBloc::NavbarBloc(std::unique_ptr<NavbarRepo> ownRepo, QObject* parent)
    : Bloc(NavbarInitial{}, parent), m_ownRepo(std::move(ownRepo)), m_repo(*m_ownRepo)
{
}

NavbarBloc::~NavbarBloc() = default;

QCoro::Task<> NavbarBloc::on(GetCaseAttributeCount event)
{
    const QPointer<NavbarBloc> self(this); // the reply can outlive the state holder
    const quint64 request = ++m_latestRequest;
    const CaseAttributeCount counts = co_await m_repo.getCaseAttributeCount(event.caseId);
    if (!self || request != m_latestRequest)
        co_return;
    emitState(NavbarLoaded{counts.qaCount, counts.flagCount, counts.attachmentCount});
}

#include "moc_NavbarBloc.cpp"
