#include "view/embedding_module/embedding_jar_information/bloc/JarInformationBloc.h"

#include "data/repository/JarDetailsRepo.h"
#include "utils/Console.h"
#include "utils/Utils.h"

#include <QPointer>

JarInformationBloc::JarInformationBloc(JarDetailsRepo& repo, QObject* parent)
    : Bloc(JarInformationInitial{}, parent), m_repo(repo)
{
}

QCoro::Task<> JarInformationBloc::on(GetJarDetailsEvent event)
{
    const QPointer<JarInformationBloc> self(this); // the reply can outlive the state holder
    const quint64 request = ++m_latestRequest;
    emitState(JarInformationLoading{});
    Utils::showCommonLoadingIndicator();
    std::optional<JarDetails> details;
    try {
        details =
            co_await m_repo.getJarDetails(event.caseId, event.labAccountId, event.labOrgId, event.sequence);
    } catch (...) {
        Console::line(QStringLiteral("Error in getJarDetails: "),
                      Console::describe(std::current_exception()));
    }
    // Every fetch closes the overlay it showed, also when a newer one replaces its reply.
    Utils::closeCommonLoadingIndicator();
    if (!self || request != m_latestRequest)
        co_return;
    if (details)
        emitState(JarInformationLoadedState{details->jarCount, event.page, details->specimenInfo,
                                            details->materialInfo});
    else
        emitState(JarInformationErrorState{});
}

namespace JarPaging {

int pageForJar(qint64 jarSequence)
{
    return jarSequence < 1 ? 0 : int(jarSequence - 1);
}

bool showPrevious(const JarInformationState& state)
{
    const auto* loaded = std::get_if<JarInformationLoadedState>(&state);
    return loaded && loaded->page != 0;
}

bool showNext(const JarInformationState& state)
{
    const auto* loaded = std::get_if<JarInformationLoadedState>(&state);
    // Past the last jar there is nothing to fetch, whatever page a station asked for.
    return loaded && loaded->jarCount > loaded->page + 1;
}

} // namespace JarPaging

#include "moc_JarInformationBloc.cpp"
