#pragma once

// The organisation's switches and look-ups from master data. Station flags and site-not-submitted
// answers are cached in the session store until sign-out; only an answer read from a usable
// success reply is cached, so a network blip never changes a station's behaviour for the session,
// and only while the session that asked lasts.
// Every operation catches its own failures: callers get defaults, never an exception.

#include "data/models/ModuleName.h"
#include "data/models/OrderedJson.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

struct StationRow;

class MasterDataRepo {
public:
    // Flag name → flag; every flag of the station is present, false unless the organisation set it.
    using Flags = QMap<QString, bool>;

    static inline const QString kExtAttrPath = QStringLiteral("api/v2/masterdata/getmxextattr");
    static inline const QString kOrgAttributesPath =
        QStringLiteral("api/v2/masterdata/getorganizationattributes");
    static inline const QString kOrgTagsPath = QStringLiteral("api/v2/masterdata/organizationtagsdetails");
    static inline const QString kCategoriesPath =
        QStringLiteral("api/v2/masterdata/getorganizationcategories");

    // Flag names of the maps.
    static inline const QString kValidationOnTouchGrossAttributes =
        QStringLiteral("ValidationOnTouchGrossAttributes");
    static inline const QString kShorttoLongDimensionsFormat = QStringLiteral("ShorttoLongDimensionsFormat");
    static inline const QString kEnableAudioRecording = QStringLiteral("EnableAudioRecording");
    static inline const QString kAutoFinishGrossing = QStringLiteral("AutoFinishGrossing");
    static inline const QString kDontOpenCassetteDetails = QStringLiteral("DontOpenCassetteDetails");
    static inline const QString kDisableMandatoryVerification =
        QStringLiteral("DisableMandatoryVerification");
    static inline const QString kDisableMandatoryJarVerification =
        QStringLiteral("DisableMandatoryJarVerification");
    static inline const QString kEnableUnstainedReverification =
        QStringLiteral("EnableUnstainedReverification");
    static inline const QString kEnableAddressAllfacilities = QStringLiteral("EnableAddressAllfacilities");
    // The auto-save interval, named like a switch in the station table; kept apart from the map.
    static inline const QString kAutoSaveInSeconds = QStringLiteral("AutoSaveInSeconds");

    // The interval stored when the organisation sets none, or one below it.
    static inline const QString kMinimumAutoSaveSeconds = QStringLiteral("15");

    // One requested attribute: {"entityId", "extAttrName", "extAttrType"}.
    struct ExtAttrItem {
        QString entityId; // decimal; sent as a number for type "2", as text for type "3"
        QString extAttrName;
        QString extAttrType;
        bool operator==(const ExtAttrItem&) const = default;
    };

    // Where a station's switches are looked up: the lab account, the case type (grossing's
    // on-touch validation) and the laboratory organisation.
    struct FlagScope {
        QString labAccountId;
        QString caseType;
        qint64 labOrgId = 0;
    };

    // The switches the station table lists for a station, read as the station-named calls below.
    QCoro::Task<Flags> getStationFlags(ModuleName station, FlagScope scope);
    QCoro::Task<> setDefaultValuesFor(ModuleName station, FlagScope scope, QList<ExtAttrItem> requested);

    QCoro::Task<Flags> getGrossingExtAttr(QString labAccountId, QString caseType, qint64 labOrgId);
    QCoro::Task<Flags> getEmbeddingExtAttr(qint64 labOrgId, QString labAccountId);
    QCoro::Task<Flags> getMicrotomyExtAttr(qint64 labOrgId, QString labAccountId);
    QCoro::Task<Flags> getVerificationExtAttr(qint64 labOrgId);
    QCoro::Task<Flags> getReceivingExtAttr(qint64 labOrgId);

    // Cache each station's defaults ("false", interval "15") for the items that were requested.
    QCoro::Task<> setDefaultValuesforGrossing(QString labAccountId, QString caseType, qint64 labOrgId,
                                              QList<ExtAttrItem> requested);
    QCoro::Task<> setDefaultValuesforEmbedding(qint64 labOrgId, QString labAccountId,
                                               QList<ExtAttrItem> requested);
    QCoro::Task<> setDefaultValuesforMicrotomy(qint64 labOrgId, QString labAccountId,
                                               QList<ExtAttrItem> requested);
    QCoro::Task<> setDefaultValuesforVerification(qint64 labOrgId, QList<ExtAttrItem> requested);
    QCoro::Task<> setDefaultValuesforReceiving(qint64 labOrgId, QList<ExtAttrItem> requested);

    // Whether users of this station may override the previous-state rule; false on any failure.
    QCoro::Task<bool> getPreviousStateValidationFlag(qint64 organizationId, ModuleName station);

    // True: hide the site-not-submitted choice for this case type.
    QCoro::Task<bool> hideSiteNotSubmitted(QString caseType, qint64 labOrgId, QString showAttributeType);
    // True: show the choice (also on failure).
    QCoro::Task<bool> sNSflagsOfGrossingAndVerificationMOdule(qint64 labOrgId, ModuleName station,
                                                              QString showAttributeType);

    // The tag groups exactly as the back end sends them; empty when none or on failure.
    QCoro::Task<QJsonArray> getOrganizationTagsDetails(QString caseType, qint64 labAccountId, qint64 labOrgId,
                                                       QString cachePrefix, QString status);
    // The grossing image category names, or nothing.
    QCoro::Task<std::optional<QStringList>> getGrossingImagesCategories();
    // The attachment's bytes, or nothing.
    QCoro::Task<std::optional<QByteArray>> viewAttachment(QString basePath, QString filePath,
                                                          QString fileName);

    // Cache keys (pieces joined without separators).
    static QString previousStateKey(qint64 organizationId, ModuleName station); // empty for other stations
    static QString hideSiteNotSubmittedKey(qint64 labOrgId, const QString& caseType);
    static QString showSiteNotUsedKey(qint64 labOrgId, ModuleName station); // empty for other stations
    static QString orgTagsKey(const QString& prefix, qint64 labOrgId, const QString& caseType);

    // The body of the attachment download.
    static OrderedJson attachmentBody(const QString& basePath, const QString& filePath,
                                      const QString& fileName, const std::optional<QString>& workstationId);

    // One switch of a station: the item asked for, where its answer is cached and how it reads.
    struct FlagRow {
        enum class Rule { on, caseTypeListed, stationListed, interval };
        QString flag; // empty for the interval
        ExtAttrItem item;
        QString cacheKey; // empty for the interval, which has its own session key
        Rule rule = Rule::on;
        QString match; // the lower-cased case type, or the station's name
    };

    // The rows of the switches the station table lists for a station, in its order.
    static QList<FlagRow> flagRows(ModuleName station, const FlagScope& scope);
    // How one named switch is asked for and cached at a station; nothing for an unknown name.
    static std::optional<FlagRow> flagRow(const QString& flag, const StationRow& station,
                                          const FlagScope& scope);

    static QList<FlagRow> grossingRows(const QString& labAccountId, const QString& caseType, qint64 labOrgId);
    static QList<FlagRow> embeddingRows(qint64 labOrgId, const QString& labAccountId);
    static QList<FlagRow> microtomyRows(qint64 labOrgId, const QString& labAccountId);
    static QList<FlagRow> verificationRows(qint64 labOrgId);
    static QList<FlagRow> receivingRows(qint64 labOrgId);

private:
    QCoro::Task<Flags> readFlags(QString what, QList<FlagRow> rows);
    // `epoch`: the session store's, read before the request (what it caches goes if a sign-out
    // came in between).
    QCoro::Task<> setDefaultValues(quint64 epoch, QList<FlagRow> rows, QList<ExtAttrItem> requested);

    QCoro::Task<std::optional<bool>> _getOverrideStateValidation(QString key);
    QCoro::Task<bool> _updateSessionManager(quint64 epoch, qint64 organizationId, ModuleName station,
                                            bool value, QString second);
    void _updateModuleFlag(quint64 epoch, qint64 organizationId, ModuleName station, bool value);
    void _setFlagValuesForAllModules(quint64 epoch, qint64 organizationId, bool value);
    void _setDefaultFlags(quint64 epoch, qint64 organizationId);
    QCoro::Task<bool> _showSiteNotUsed(quint64 epoch, qint64 labOrgId, ModuleName station,
                                       QString showAttributeType);
};
