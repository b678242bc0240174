#pragma once

// The case a case-assembly slide scan opens, and one slide of the case-assembly save.

#include "data/models/CaseNoteModel.h"
#include "data/models/CaseTagModel.h"
#include "data/models/OrderedJson.h"
#include "data/models/Specimen.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

// Read only, compared by identity (no operator==).
struct CaseModel {
    qint64 caseId = 0;
    QString caseType;
    QString caseStatus;
    qint64 labOrgId = 0;
    qint64 labAccountId = 0;
    qint64 ofAccountId = 0;
    QString caseTypeDisplayName;
    qint64 patientId = 0;
    QString patientName;
    QString dob;
    QString accessionNumber;
    QString priority;
    QString delimiter;
    qint64 totalSlidesCount = 0;
    qint64 completedSlidesCount = 0;
    QString pathologistName;
    QString pathologistLocation;
    QString physicianName;
    QString physicianLocation;
    QList<Specimen> specimens;
    QList<CaseTagModel> caseTags;
    QList<CaseNoteModel> caseNotes;
    qint64 pathologistId = 0;
    qint64 physicianId = 0;
    qint64 pathAccountId = 0;
    QString facilityState;
    bool isDigitalPathEnabled = false;
    QString services;

    struct Changes {
        std::optional<qint64> pathAccountId;
        std::optional<qint64> pathologistId;
        std::optional<QString> pathologistLocation;
        std::optional<QString> pathologistName;
        std::optional<QList<Specimen>> specimens;
    };

    static CaseModel fromJson(const QJsonObject& map);
    CaseModel copyWith(const Changes& changes) const;

    // Verified slides over the total, e.g. "3/12".
    QString getVerifiedSlidesCountString() const;
};

// One slide of the save request; the two marks travel as the integers 1 and 0.
struct SaveSlideinfoModal {
    qint64 caseId = 0;
    qint64 slideMaterialId = 0;
    qint64 pathUserId = 0;
    qint64 pathAccountId = 0;
    qint64 isDigitalSlide = 0;
    qint64 isIsolated = 0;
    QString isolateReason;
    qint64 labAccountId = 0;
    QString jarSequenceLabel;
    qint64 cassetteSequence = 0;
    qint64 slideSequence = 0;

    OrderedJson toJson() const;
};
