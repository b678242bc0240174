#pragma once

// The case-assembly working pane's back-end area: load a case by a scanned text, validate the
// newly verified slides, save them. Stateless; no operation throws.

#include "data/models/CaseAssemblyCaseModels.h"
#include "data/models/CaseAssemblyValidationModels.h"
#include "data/models/OrderedJson.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class CaseassemblyAreaRepo {
public:
    static inline const QString kCaseInfoPath = QStringLiteral("api/v1/caseassembly/getcaseinfo");
    static inline const QString kValidationPath = QStringLiteral("api/v1/caseassembly/runvalidation");
    static inline const QString kSavePath = QStringLiteral("api/v1/caseassembly/savescannedslides");

    virtual ~CaseassemblyAreaRepo() = default;

    // The case the text names; nothing when there is none, the reply failed or did not read.
    virtual QCoro::Task<std::optional<CaseModel>> getCassetteDetails(QString labAccountId, qint64 labOrgId,
                                                                     QString scanData);
    // The findings; an empty list is a clean validation. Nothing when there was no reply, a
    // failure status or a reply that does not read: a failed validation is never a pass.
    virtual QCoro::Task<std::optional<QList<ValidationResultModal>>>
    runCaseValidation(CaseModel caseModel, QList<ValidationSlideInfoModal> slides);
    // True once the back end accepted the save.
    virtual QCoro::Task<bool> saveScannedSlides(QList<SaveSlideinfoModal> scannedDigitalSlides,
                                                qint64 labOrgId, qint64 userId,
                                                QList<SaveSlideinfoModal> scannedSlideDetails);

    // The bodies as they go out (public for the tests of what is sent).
    static OrderedJson caseInfoBody(const QString& labAccountId, qint64 labOrgId, const QString& scanData);
    static OrderedJson validationBody(const CaseModel& caseModel,
                                      const QList<ValidationSlideInfoModal>& slides);
    static OrderedJson saveBody(const QList<SaveSlideinfoModal>& scannedDigitalSlides, qint64 labOrgId,
                                qint64 userId, const QList<SaveSlideinfoModal>& scannedSlideDetails);
    // The findings of a successful validation reply's content: none or null is a clean
    // validation; anything but a list of verdicts is nothing. Throws JsonReadError when a verdict
    // does not read.
    static std::optional<QList<ValidationResultModal>> readFindings(const QJsonValue& content);
    // The case content with each specimen's "slideCount" counted from its cassettes; nothing
    // without a "specimens" list.
    static std::optional<QJsonObject> withCountedSlides(QJsonObject content);
};
