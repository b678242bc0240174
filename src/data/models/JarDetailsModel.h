#pragma once

#include "data/models/OrderedJson.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

// One jar of a case found by a scanned jar label ("api/v2/scanjarlabel").
struct JarDetailsModel {
    qint64 caseId = 0;
    qint64 labAccountId = 0;
    qint64 labOrgId = 0;
    qint64 jars = 0; // number of jars of the case
    QString caseType;
    QString accessionNumber;
    qint64 sequence = 0;
    QString sequenceLabel;
    QString caseStatus;
    QString specimenStatus;
    QString caseTypeDisplayName;
    bool isPreviousStateValidated = false;
    qint64 specimenMaterialID = 0;

    static JarDetailsModel fromMap(const QJsonObject& map);
    static JarDetailsModel fromJson(const QString& text); // throws JsonReadError
    OrderedJson toMap() const;
    QString toJson() const; // JSON text of toMap()
    QString toString() const;

    // A cleared jar: note isPreviousStateValidated is true here.
    static JarDetailsModel empty();

    // Identifies the jar: isPreviousStateValidated and specimenMaterialID take no part.
    bool operator==(const JarDetailsModel& other) const;
};

size_t qHash(const JarDetailsModel& model, size_t seed = 0);
