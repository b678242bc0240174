/*
 * Reads two embedding records from JSON under different rules and hashes both for use as keys. The
 * material record is strict: a key that is absent, null or of the wrong type throws, and toJson()
 * writes the same six keys back. The re-embedding reason turns absent or null keys into defaults
 * and is edited through a changed copy.
 */
#include "data/models/EmbeddingMaterialData.h"

#include "data/models/JsonRead.h"

EmbeddingMaterialData EmbeddingMaterialData::fromJson(const QJsonObject& map)
{
    EmbeddingMaterialData m;
    m.materialId = json::requireInteger(map, "materialId");
    m.comments = json::requireString(map, "comments");
    m.cassetteCommentId = json::requireString(map, "cassetteCommentId");
    m.pieces = json::requireString(map, "pieces");
    m.embeddingComments = json::requireString(map, "embeddingComments");
    m.embeddingCommentId = json::requireString(map, "embeddingCommentId");
    return m;
}

OrderedJson EmbeddingMaterialData::toJson() const
{
    OrderedJson out;
    out.insert("materialId", materialId);
    out.insert("comments", comments);
    out.insert("cassetteCommentId", cassetteCommentId);
    out.insert("pieces", pieces);
    out.insert("embeddingCommentId", embeddingCommentId);
    out.insert("embeddingComments", embeddingComments);
    return out;
}

// Hashes the same six fields that the defaulted == compares, so equal records hash alike; a field
// added to the struct may join both, but must not join the hash alone.
size_t qHash(const EmbeddingMaterialData& m, size_t seed)
{
    return qHashMulti(seed, m.materialId, m.comments, m.cassetteCommentId, m.pieces, m.embeddingComments,
                      m.embeddingCommentId);
}

ReembeddingReasonModel ReembeddingReasonModel::fromMap(const QJsonObject& map)
{
    ReembeddingReasonModel m;
    m.reembeddingComments = json::string(map, "reembeddingComments");
    m.userName = json::string(map, "userName");
    m.auditDateTime = json::string(map, "auditDateTime");
    m.auditId = json::integer(map, "auditId");
    return m;
}

// An unset optional keeps the current text, while an optional holding an empty text clears it.
ReembeddingReasonModel ReembeddingReasonModel::copyWith(const Changes& changes) const
{
    ReembeddingReasonModel out = *this;
    if (changes.reembeddingComments)
        out.reembeddingComments = *changes.reembeddingComments;
    return out;
}

size_t qHash(const ReembeddingReasonModel& m, size_t seed)
{
    return qHashMulti(seed, m.reembeddingComments, m.userName, m.auditDateTime, m.auditId);
}
