#pragma once

#include "data/models/OrderedJson.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

// The case and cassette header of the embedding screen ("embeddingCaseData").
struct EmbeddingCaseInformation {
    qint64 caseId = 0;
    qint64 labAccountId = 0;
    qint64 labOrgId = 0;
    QString caseType;
    QString status;
    QString accessionNumber;
    QString caseTypeDisplayName;
    qint64 patientId = 0;
    QString patientName;
    QString dob;
    QString embeddedCassetteCount;
    QString jarSequenceLabel;
    qint64 cassetteSequence = 0;
    QString cassetteLableId;
    QString totalCassetteCount;
    QString siteName;
    QString priority;
    QString delimiter;
    QString cassetteDisplayName;
    bool siteNotSubmitted = false; // the save then goes out as "Save", never as a finish
    QString embeddingDoneBy;
    QString embeddingDoneOn;
    qint64 embeddingImagesCount = 0;
    qint64 totalEmbeddingCount = 0;          // read from "totalCount"
    qint64 totalEmbeddingCompletedCount = 0; // read from "embeddedCount"
    qint64 totalCassetteEmbeddingCount = 0;  // read from "jarCassetteCount"
    QString reembeddingReason;

    static EmbeddingCaseInformation fromJson(const QJsonObject& map);
    // The three counters go out under their own names, not the keys they were read from.
    OrderedJson toJson() const;

    bool operator==(const EmbeddingCaseInformation&) const = default;
};

size_t qHash(const EmbeddingCaseInformation& model, size_t seed = 0);
