#pragma once

// What opens pathologist assignment from anywhere in case assembly: the event the application-wide
// assignment state holder hears, and what follows a successful assignment in bulk scanning.

#include "data/models/SlidePackageModels.h"
#include "data/services/local_box/bulk_scan/BulkScanItem.h"

#include <QString>
#include <optional>

enum class BulkAssignAction { none, assignSingle, assignBulk };

// Twenty values, in this order.
struct ShowPathAssignmentDialogEvent {
    QString caseId;
    QString caseType;
    QString action;        // "Assign" or "Reassign"
    QString pathAccountId; // the current assignment's reading location; empty for none
    QString pathUserId;    // the current pathologist; empty for none
    QString labAccountId;
    qint64 reserved = 0; // an integer the assignment does not read; 0 from every opener
    QString services;
    qint64 ofAccountId = 0; // the ordering facility's account, given as text to the pathologist look-up
    QString facilityState;  // the state the pathologist's licences are tested against
    QString caseStatus;
    QString oldPathUserId; // empty: the preselected pathologist's id is used
    QString accessionNumber;
    bool lockSelection = false;
    std::optional<SlidePackageDetailsModel> packageDetails;
    std::optional<QString> slideMaterialId;
    std::optional<qint64> newPackageId;
    std::optional<QString> caseIds;
    std::optional<BulkScanItem> bulkScanItem;
    BulkAssignAction bulkAssignAction = BulkAssignAction::none;
};
