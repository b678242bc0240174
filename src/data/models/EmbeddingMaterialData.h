#pragma once

#include "data/models/OrderedJson.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>
#include <optional>

// A cassette's embedding data ("materialData" of the detail load and of the embedding save).
struct EmbeddingMaterialData {
    qint64 materialId = 0;
    QString comments;
    QString cassetteCommentId;
    QString pieces;
    QString embeddingComments;
    QString embeddingCommentId; // chosen embedding comment template ids joined by ","

    static EmbeddingMaterialData fromJson(const QJsonObject& map);
    OrderedJson toJson() const;

    bool operator==(const EmbeddingMaterialData&) const = default;
};

size_t qHash(const EmbeddingMaterialData& model, size_t seed = 0);

// One re-embedding reason entry ("reembeddingReason" list); the screen edits the first one's text.
struct ReembeddingReasonModel {
    QString reembeddingComments;
    QString userName;
    QString auditDateTime;
    qint64 auditId = 0;

    static ReembeddingReasonModel fromMap(const QJsonObject& map);

    struct Changes {
        std::optional<QString> reembeddingComments;
    };
    ReembeddingReasonModel copyWith(const Changes& changes) const;

    bool operator==(const ReembeddingReasonModel&) const = default;
};

size_t qHash(const ReembeddingReasonModel& model, size_t seed = 0);
