#pragma once

// The verification station's two back-end calls: the case behind a scanned accession number or
// jar label, and the save of the case's jars. Holds no state; never throws.

#include "data/models/CaseNoteModel.h"
#include "data/models/CaseTagModel.h"
#include "data/models/OrderedJson.h"
#include "data/models/UserModel.h"
#include "data/models/VerificationModels.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

// What a scan loads: the case header, its tags and notes, and its jars in the reply's order.
struct VerificationCase {
    CaseInfoModelVM caseInformation;
    QList<CaseTagModel> caseTags;
    QList<CaseNoteModel> caseNotes;
    QList<VerificationJarInformation> jarDetails;

    // Reads the reply's content; a missing or mistyped part throws JsonReadError.
    static VerificationCase fromContent(const QJsonValue& content);
    bool operator==(const VerificationCase&) const = default;
};

// The answer to a scan: the case; nothing found (no user, no case, the back end failed); or a
// reply that could not be read, which the caller reports differently.
struct VerificationScanResult {
    enum class Outcome { found, notFound, unreadable };
    Outcome outcome = Outcome::notFound;
    std::optional<VerificationCase> found;
};

class VerificationAreaRepo {
public:
    static inline const QString kScanPath = QStringLiteral("api/v1/verification/scanajar");
    static inline const QString kSavePath = QStringLiteral("api/v1/verification/saveverifiedjars");

    QCoro::Task<VerificationScanResult> getJarDetails(QString scanData);
    // True when the back end answered success.
    QCoro::Task<bool> saveVerificationDetails(OrderedJson body);

    // The scan body: "labOrgId", "labAccountId" (the user's account ids joined with ","), "scanData".
    static OrderedJson scanBody(const UserModel& user, const QString& scanData);
    // The save body, keys and JSON types as the back end expects them.
    static OrderedJson saveBody(const CaseInfoModelVM& caseInfo, qint64 performedBy, const QString& from,
                                const QList<VerificationJarInformation>& jars,
                                const std::optional<QString>& workStationId);
};
