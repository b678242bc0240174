#pragma once

#include "data/models/CassetteDetailsModel.h"

#include <QCoroTask>
#include <functional>

class EmbeddingHomeBloc;

namespace EmbeddingHomeService {

// Opens the embedding screen for a cassette tapped in the blocks-of-the-day list. No status or
// previous-stage check is made on this road; an embedded cassette gets the redo question. The
// reset action (a fresh home in place of the list) runs before a cassette that is not embedded
// opens, when `reset` is on. A case type without an embedding configuration shows the scan's
// "not enabled" dialog.
QCoro::Task<> navigateToEmbedding(EmbeddingHomeBloc& bloc, CassetteDetailsModel cassette, bool reset,
                                  std::function<void()> resetAction);

} // namespace EmbeddingHomeService
