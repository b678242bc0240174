#pragma once

// The microtomy station's back-end area: the cassette scan, the cassette's details, slides,
// stains, the additional-tests catalogue and the save of verified slides. Stateless; failures
// come back as nothing or false (add, edit and replace let a missing user and a reply that does
// not read reach the caller).

#include "data/models/CaseNoteModel.h"
#include "data/models/CaseTagModel.h"
#include "data/models/MicrotomyCaseModels.h"
#include "data/models/MicrotomySlideModels.h"
#include "data/models/OrderedJson.h"
#include "data/repository/Written.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>

// Everything a details load gives, arrays in the reply's order.
struct MicrotomyDetails {
    MicrotomyCaseInfo microtomyCaseData;
    QList<CaseTagModel> caseTags;
    QList<CaseNoteModel> caseNotes;
    QList<SlideModel> slides;
    QList<StainsModel> stains;

    // Throws JsonReadError when a key is missing or of the wrong kind.
    static MicrotomyDetails fromJson(const QJsonObject& content);
};

// Nobody is signed in where an operation needs the user.
class NoSignedInUserError : public std::runtime_error {
public:
    NoSignedInUserError() : std::runtime_error("no signed-in user") {}
};

class MicrotomyAreaRepo {
public:
    // Paths exactly as the back end documents them; some begin with "/".
    static inline const QString kScanPath = QStringLiteral("/api/v1/microtomy/scanacassette");
    static inline const QString kDetailsPath = QStringLiteral("/api/v1/microtomy/getmicrotomydetails");
    static inline const QString kAddSlidePath = QStringLiteral("/api/v1/microtomy/addslide");
    static inline const QString kEditSlidePath = QStringLiteral("/api/v1/microtomy/editslide");
    static inline const QString kSwapPath = QStringLiteral("api/v1/microtomy/swapunstainedslide");
    static inline const QString kCancelSlidePath = QStringLiteral("/api/v1/microtomy/cancelslide");
    static inline const QString kAdditionalTestsPath = QStringLiteral("/api/v2/microtomy/getadditionaltests");
    static inline const QString kSaveStainsPath = QStringLiteral("api/v1/microtomy/addoreditstains");
    static inline const QString kCancelStainPath = QStringLiteral("api/v1/microtomy/cancelstain");
    static inline const QString kSavePath = QStringLiteral("/api/v1/microtomy/saveverifiedslides");

    // "12_X_additionalstains"
    static QString additionalStainsCacheKey(qint64 labAccountId, const QString& caseType);

    QCoro::Task<std::optional<QList<MicrotomyCassetteInfoModel>>> getJarDetails(QString scanData);
    QCoro::Task<std::optional<MicrotomyDetails>> getMicrotomyDetails(qint64 caseId, qint64 cassetteMaterialId,
                                                                     qint64 cassetteSequence,
                                                                     qint64 specimenMaterialId,
                                                                     qint64 specimenSequence);
    // The slide writes: stored, failed, or unconfirmed (sent, no usable reply).
    QCoro::Task<WriteResult<bool>>
    addorEditSlidesRepo(qint64 caseProcedureId, QString commentId, MicrotomyCassetteInfoModel cassette,
                        bool isAdd, QString levelInfo, QString materialData, QString procedureId,
                        QString slideComments, QString slideLocation, qint64 slideMaterialId, QString testId);
    QCoro::Task<WriteResult<bool>>
    replaceSlideRepo(qint64 caseProcedureId, MicrotomyCassetteInfoModel cassette, qint64 slideMaterialId);
    QCoro::Task<WriteResult<bool>> swapSlideRepo(qint64 caseProcedureId, QString commentId,
                                                 MicrotomyCassetteInfoModel cassette, QString levelInfo,
                                                 QString materialData, QString slideComments,
                                                 QString slideLocation, qint64 slideMaterialId,
                                                 qint64 swappedSlideMaterialId);
    QCoro::Task<bool> cancelSlide(QString cancelledReason, MicrotomyCassetteInfoModel cassette,
                                  SlideModel slide);
    QCoro::Task<std::optional<QList<AdditionalTestModel>>> getAdditionalStains(QString caseType,
                                                                               qint64 labAccountId);
    // Stored, failed, or unconfirmed (sent, no usable reply).
    QCoro::Task<WriteResult<bool>> saveStains(OrderedJson body);
    QCoro::Task<bool> cancelStains(OrderedJson body);
    QCoro::Task<bool> saveMicrotomyAreaDetails(QString delimiter, QString from,
                                               QList<SlideModel> newlyVerifiedSlides,
                                               MicrotomyCassetteInfoModel cassette, QList<SlideModel> slides);

    // The save's body as it goes out (public for the state holder's tests of what is sent).
    static OrderedJson saveBody(qint64 userId, const std::optional<QString>& workStationId,
                                const QString& delimiter, const QString& from,
                                const QList<SlideModel>& newlyVerifiedSlides,
                                const MicrotomyCassetteInfoModel& cassette, const QList<SlideModel>& slides);
};
