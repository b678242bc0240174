#pragma once

// Scanned cassettes, the case header, the test catalogue and the stain order of the microtomy
// station.

#include "data/models/OrderedJson.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

struct StainsModel;

struct MicrotomyCassetteInfoModel {
    qint64 caseId = 0;
    QString caseType;
    qint64 labAccountId = 0;
    qint64 labOrgId = 0;
    QString accessionNumber;
    qint64 cassetteSequence = 0;
    QString cassetteLableId;
    QString caseStatus;
    QString caseTypeDisplayName;
    qint64 cassetteMaterialId = 0;
    bool microtomyStatus = false;
    bool isPreviousStateValidated = false;
    QString cassetteDisplayName;
    QString sequenceLable;
    QString siteDisplayName;
    qint64 specimenSequence = 0;
    qint64 specimenMaterialId = 0;

    static MicrotomyCassetteInfoModel fromJson(const QJsonObject& map);
    OrderedJson toJson() const;

    bool operator==(const MicrotomyCassetteInfoModel&) const = default;
};

struct MicrotomyCaseInfo {
    qint64 caseId = 0;
    qint64 jarSequence = 0;
    qint64 cassetteMaterialId = 0;
    QString caseType;
    QString caseTypeDisplayName;
    qint64 patientId = 0;
    QString patientName;
    QString dob;
    QString accessionNumber;
    QString siteDisplayName;
    QString jarCassetteCount;
    QString totalCassetteCount;
    QString embeddingComments;
    qint64 cassetteCount = 0;
    QString priority;
    QString delimiter;
    qint64 totalCount = 0;
    qint64 totalCompletedCount = 0;

    static MicrotomyCaseInfo fromJson(const QJsonObject& map);
    OrderedJson toJson() const;

    bool operator==(const MicrotomyCaseInfo&) const = default;
};

// One orderable procedure of the catalogue. The three untyped keys keep whatever the server sent
// (null when absent), so a cached catalogue reads back equal to the fetched one.
struct Procedure {
    bool billableonce = false;
    QString cPTCodes;
    bool isActive = false;
    bool isFishTest = false;
    bool isScreeningType = false;
    qint64 orderCode = 0;
    qint64 orderCodeID = 0;
    QJsonValue orderCodeType = QJsonValue::Null;
    QString procedureCPTcode;
    qint64 procedureID = 0;
    QString procedureName;
    QJsonValue sequence = QJsonValue::Null;
    qint64 testID = 0;
    QString testName;
    bool isFish = false;
    bool isOrderablethroughPanel = false;
    QString sendOutFlag;
    QString spawnCaseType;
    QString spawnTestOnServiceType;
    QJsonValue sendOutFullfilledTestAction = QJsonValue::Null;
    QString sendOutReasonDescription;
    bool enableSendOutCheckBox = false;
    qint64 splitInternalLabLocationID = 0;
    QString splitInternalLabLocationName;
    QString procedureDisplayName;

    static Procedure fromJson(const QJsonObject& map);
    OrderedJson toJson() const;

    bool operator==(const Procedure&) const = default;
};

struct AdditionalTestModel {
    QString testName;
    qint64 testID = 0;
    QList<Procedure> procedures;

    static AdditionalTestModel fromJson(const QJsonObject& map);
    OrderedJson toJson() const;

    bool operator==(const AdditionalTestModel&) const = default;
};

// One stain in the add-or-edit-stains request.
struct TestsInfo {
    qint64 slNo = 0;
    qint64 sequence = 0;
    qint64 cassetteMaterialId = 0;
    qint64 caseProcedureId = 0;
    qint64 procedureId = 0;
    QString cptCode;
    qint64 testId = 0;
    QString levelInfo;
    QString caseProcStatus;
    QString cassetteNumber;
    bool fishtestisconfirmed = false;
    QString procedureDisplayName;
    QString procedureName;
    bool populateCaseMaterials = false;

    // The entry for one stain on the open cassette; the stain's own slNo is kept.
    static TestsInfo fromStain(const StainsModel& stain, qint64 cassetteMaterialId);
    // "C, A ,B" -> "A , B & C"; an empty text stays empty, one name stays as it is.
    static QString formatCassetteNumber(const QString& cassettes);

    OrderedJson toJson() const;

    bool operator==(const TestsInfo&) const = default;
};

struct AddAdditionalStains {
    qint64 caseId = 0;
    qint64 userId = 0;
    qint64 labAccountId = 0;
    qint64 labOrgId = 0;
    QString siteDisplayName;
    QString caseType;
    QString caseStatus;
    QString accessionNumber;
    qint64 cassetteMaterialId = 0;
    qint64 specimenMaterialId = 0;
    qint64 specimenSequence = 0;
    qint64 cassetteSequence = 0;
    QString workstationId;
    QList<TestsInfo> testsInfo;

    OrderedJson toJson() const;

    bool operator==(const AddAdditionalStains&) const = default;
};
