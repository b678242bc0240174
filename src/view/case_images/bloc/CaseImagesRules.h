#pragma once

// Pure rules of the case images popup.

#include "data/models/CassetteDetailsModel.h"
#include "data/models/EmbeddingCaseInformation.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace CaseImagesRules {

// The name a picture is uploaded under. At the embedding station with its case and cassette
// loaded: accession number, site name, the cassette's sequence label, the case's cassette
// sequence and `now` as "yyyyMMddHHmmss", joined by "_" and stripped of everything but ASCII
// letters, digits and "_", then "." and the file's extension (the whole file name when it has no
// "."). Anywhere else the file's own name. The file name is the path's last segment after "/" or "\".
QString attachmentName(const QString& path, bool atEmbedding,
                       const std::optional<EmbeddingCaseInformation>& caseInformation,
                       const std::optional<CassetteDetailsModel>& currentCassette, const QDateTime& now);

// The Images card's count: the number up to 99, "99+" from 100.
QString countText(qint64 count);

} // namespace CaseImagesRules
