#include "view/navbar/bloc/NavbarBloc.h"

#include "data/repository/NavbarRepo.h"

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
    m_caseId = event.caseId;
    co_await fetch(event.caseId);
}

QCoro::Task<> NavbarBloc::on(RefreshCaseAttributeCount event)
{
    // A change of a case left behind (an upload that ended after another case opened) leaves the
    // badges of the case open now alone.
    if (event.caseId != m_caseId)
        co_return;
    co_await fetch(event.caseId);
}

void NavbarBloc::on(ResetBloc)
{
    m_caseId = 0;
    resetToInitial();
}

QCoro::Task<> NavbarBloc::fetch(qint64 caseId)
{
    // Counts are shown only for the latest request, and only while it names the case shown: a
    // late reply for a case left behind never reaches the badges.
    beginLoad();
    const BoundReply reply = bindReply([this] { return m_caseId; });
    const CaseAttributeCount counts = co_await m_repo.getCaseAttributeCount(caseId);
    if (!reply.holds())
        co_return;
    emitState(NavbarLoaded{counts.qaCount, counts.flagCount, counts.attachmentCount});
}

#include "moc_NavbarBloc.cpp"
