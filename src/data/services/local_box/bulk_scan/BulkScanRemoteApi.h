#pragma once

// The back-end calls of bulk scanning. None throws: a failed call gives nothing (or false).

#include "data/models/CaseAssemblyValidationModels.h"
#include "data/models/OrderedJson.h"
#include "data/repository/Written.h"
#include "data/services/local_box/bulk_scan/BulkScanItem.h"

#include <QCoroTask>
#include <QJsonValue>
#include <optional>

class BulkScanRemoteApi {
public:
    static inline const QString kSlidesPath = QStringLiteral("api/v1/caseassembly/getallslidesforbulkscan");
    static inline const QString kCaseSlidesPath = QStringLiteral("api/v1/caseassembly/caseslidesinfo");
    static inline const QString kSavePath = QStringLiteral("api/v1/caseassembly/savescannedslides");
    static inline const QString kValidationPath = QStringLiteral("api/v1/caseassembly/runvalidation");

    virtual ~BulkScanRemoteApi() = default;

    // The laboratory's expected slides; nothing when the call failed (an empty list is a reply).
    virtual QCoro::Task<std::optional<QList<BulkScanItem>>> fetchSlidesForBulkScan(QString labAccountId,
                                                                                   QString labOrgId);
    // The slides of a label (of one case when `caseId` is not 0); nothing when the call failed.
    virtual QCoro::Task<std::optional<QList<BulkScanItem>>>
    getCaseSlidesByLabel(qint64 caseId, QString labAccountId, QString labOrgId, QString label);
    // Stored on success; unconfirmed when the request went out and no usable reply came (the
    // slides may have been handed over).
    virtual QCoro::Task<WriteResult<bool>> uploadScannedSlides(OrderedJson body);
    // Nothing when there was no reply, a failure status or an unreadable reply: never a pass.
    virtual QCoro::Task<std::optional<QList<ValidationResultModal>>> validateCase(OrderedJson body);

    // The records of a reply's content; rows that do not read are skipped and counted in one
    // console line. Nothing when the content is not a list.
    static std::optional<QList<BulkScanItem>> readSlides(const QJsonValue& content);
    // The same from a whole reply's bytes: nothing unless it reads and its status is a success.
    static std::optional<QList<BulkScanItem>> readSlidesReply(const QByteArray& body);
};
