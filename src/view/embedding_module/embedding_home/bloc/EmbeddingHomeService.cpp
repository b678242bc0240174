/*
 * Fetches a cassette's embedding configuration behind a loader, then hands the cassette to the
 * bloc along one of three exclusive ways out.
 */
#include "view/embedding_module/embedding_home/bloc/EmbeddingHomeService.h"

#include "utils/Utils.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingHomeBloc.h"

#include <QCoroTimer>
#include <chrono>

namespace EmbeddingHomeService {

// The cassette comes by value, so the coroutine keeps its own copy across suspensions.
QCoro::Task<> navigateToEmbedding(EmbeddingHomeBloc& bloc, CassetteDetailsModel cassette, bool reset,
                                  std::function<void()> resetAction)
{
    ScreenInterface& screen = Utils::navigatorKey();
    screen.showLoader();
    const std::optional<AccountCaseTypeConfig> configuration = co_await bloc.embeddingConfiguration(cassette);
    screen.closeLoader();
    // Gives the event loop a turn between closing the loader and opening anything else.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!configuration) {
        bloc.showNotEnabled(cassette);
        co_return;
    }
    if (cassette.embeddingStatus) {
        co_await bloc.askRedo(cassette, *configuration);
        co_return;
    }
    if (reset && resetAction)
        resetAction();
    bloc.openCassette(cassette, *configuration);
}

} // namespace EmbeddingHomeService
