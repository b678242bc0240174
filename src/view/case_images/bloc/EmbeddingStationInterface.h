#pragma once

// What the case images popup needs of the embedding station: the loaded case header and the
// current cassette, for the names pictures are uploaded under. The embedding station implements
// it over its own state holders; until one is registered, nothing is loaded.

#include "data/models/CassetteDetailsModel.h"
#include "data/models/EmbeddingCaseInformation.h"

#include <optional>

class EmbeddingStationInterface {
public:
    virtual ~EmbeddingStationInterface() = default;

    // The embedding screen's case information while its state is loaded; nothing otherwise.
    virtual std::optional<EmbeddingCaseInformation> caseInformation() const = 0;
    // The embedding home's current cassette while its state is loaded; nothing otherwise.
    virtual std::optional<CassetteDetailsModel> currentCassette() const = 0;
};

// No embedding station on this workstation (yet): nothing is ever loaded.
class NoEmbeddingStation final : public EmbeddingStationInterface {
public:
    std::optional<EmbeddingCaseInformation> caseInformation() const override { return std::nullopt; }
    std::optional<CassetteDetailsModel> currentCassette() const override { return std::nullopt; }
};
