#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

// A cassette found by the embedding home (cassette scan, blocks scanned today).
struct CassetteDetailsModel {
    qint64 caseId = 0;
    qint64 labAccountId = 0;
    qint64 labOrgId = 0;
    QString caseType;
    QString accessionNumber;
    qint64 cassetteSequence = 0;
    QString cassetteLableId;
    QString caseStatus;
    QString caseTypeDisplayName;
    QString materialId;           // the material id as text
    bool embeddingStatus = false; // already embedded: the station offers a redo
    bool isPreviousStateValidated = true;
    QString cassetteDisplayName;
    QString sequenceLabel;
    QString siteDisplayName;

    static CassetteDetailsModel fromMap(const QJsonObject& map);
    // The all-empty cassette an embedding save uses when none was scanned.
    static CassetteDetailsModel empty() { return {}; }

    bool operator==(const CassetteDetailsModel&) const = default;
};

size_t qHash(const CassetteDetailsModel& model, size_t seed = 0);
