#pragma once

#include "utils/Bloc.h"

// The events of the case-assembly working pane.

#include "data/models/AccountCaseTypeConfig.h"
#include "data/models/CaseAssemblyCaseModels.h"
#include "data/models/CaseAssemblyValidationModels.h"
#include "data/services/local_box/bulk_scan/BulkScanLocalSource.h"
#include "utils/OneShot.h"

#include <QString>
#include <memory>
#include <optional>
#include <variant>

struct GetCaseAssemblyDetails {
    QString scanData;
    std::optional<AccountCaseTypeConfig> accountCaseTypeConfig;
};
struct VerifySlides {
    QString scannedLabel;
    bool overridePreviousStateValidation = false;
};
struct IsDigitalSlide {
    int specimenIndex = 0;
    int cassetteIndex = 0;
    int slideIndex = 0;
    bool isDigital = false;
};
struct ClearVerifiedSlideLabelIdEvent {};
struct UpdateAssigneeEvent {
    QString pathologistId; // an integer as text
    QString pathAccountId; // an integer as text
    qint64 remoteLocationId = 0;
    QString pathologistName;
    QString pathologistLocation;
    // The case the assignment was made for: the pane takes it only while it shows that case.
    qint64 caseId = 0;
};
struct RunCaseValidationEvent {
    CaseModel caseModel;
    QList<ValidationSlideInfoModal> slides;
    qint64 userId = 0;
    bool popAfterSave = false;
    QString scannedData;
    std::shared_ptr<OneShot> saveCompleter;
};
struct FinishScannedSlidesEvent {
    QList<SaveSlideinfoModal> scannedSlideDetails;
    QList<SaveSlideinfoModal> scannedDigitalSlides;
    qint64 userId = 0;
    qint64 labOrgId = 0;
    bool popAfterSave = false;
    QString scannedData;
    std::shared_ptr<OneShot> saveCompleter;
    // The case saved: its replies apply only while it is open.
    qint64 caseId = 0;
    QString accessionNumber;
};
struct RemoveValidationEvent {
    QString slideLabelId;
};
struct IgnoreValidationEvent {
    QString slideLabelId;
};
struct OverrideValidationEvent {
    QString slideLabelId;
};
// The isolate dialog's choice: isolate the case's newly verified slides with a reason, after
// unassigning its pathologist when `isUnassign`. In bulk mode the pane's case is not touched.
struct UpdateIsolatedStatusEvent {
    bool isUnassign = false;
    QString pathAccountId; // an integer as text
    QString pathUserId;    // an integer as text
    QString pathologistName;
    QString caseStatus;
    QString reason;
    std::optional<BulkEntry> item;
    bool isBulkMode = false;
};

using CaseAssemblyAreaEvent =
    std::variant<GetCaseAssemblyDetails, ResetBloc, VerifySlides, IsDigitalSlide,
                 ClearVerifiedSlideLabelIdEvent, UpdateAssigneeEvent, RunCaseValidationEvent,
                 FinishScannedSlidesEvent, RemoveValidationEvent, IgnoreValidationEvent,
                 OverrideValidationEvent, UpdateIsolatedStatusEvent>;
