#pragma once

// What the case images popup reads of the embedding station: the embedding screen's loaded case
// header and the home's current cassette.

#include "view/case_images/bloc/EmbeddingStationInterface.h"
#include "view/embedding_module/embedding/bloc/EmbeddingBloc.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingHomeBloc.h"

class EmbeddingStationState final : public EmbeddingStationInterface {
public:
    EmbeddingStationState(EmbeddingBloc& screen, EmbeddingHomeBloc& home) : m_screen(screen), m_home(home) {}

    std::optional<EmbeddingCaseInformation> caseInformation() const override
    {
        if (const auto* loaded = std::get_if<EmbeddingLoaded>(&m_screen.state()))
            return loaded->caseInformation;
        return std::nullopt;
    }
    std::optional<CassetteDetailsModel> currentCassette() const override
    {
        if (const auto* loaded = m_home.loaded())
            return loaded->currentCassette;
        return std::nullopt;
    }

private:
    EmbeddingBloc& m_screen;
    EmbeddingHomeBloc& m_home;
};
