#include "data/repository/MasterDataRepo.h"

#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/StationTable.h"
#include "data/models/JsonRead.h"
#include "data/models/OrderedJson.h"
#include "data/repository/SupplementRequests.h"
#include "data/services/ApiServices.h"
#include "utils/Async.h"
#include "utils/Console.h"

#include <QJsonDocument>
#include <cmath>

namespace {

using Rule = MasterDataRepo::FlagRow::Rule;
using FlagRow = MasterDataRepo::FlagRow;
using ExtAttrItem = MasterDataRepo::ExtAttrItem;

const QString kTrue = QStringLiteral("true");
const QString kFalse = QStringLiteral("false");
const QString kOverrideAttribute = QStringLiteral("QuorvexPlus.OverridePreviousStateValidation");
const QString kHideSiteNotSubmitted = QStringLiteral("HideSiteNotSubmitted");
const QString kCacheWriteFailed = QStringLiteral("Error caching organisation configuration: ");

QString flagText(bool value)
{
    return value ? kTrue : kFalse;
}

QString org(qint64 id)
{
    return QString::number(id);
}

FlagRow row(const QString& flag, const QString& entity, const QString& name, const QString& type,
            const QString& cacheKey, Rule rule = Rule::on, const QString& match = QString())
{
    return FlagRow{flag, ExtAttrItem{entity, name, type}, cacheKey, rule, match};
}

OrderedJson requestList(const QList<ExtAttrItem>& items)
{
    OrderedJson list = OrderedJson::array();
    for (const ExtAttrItem& item : items) {
        OrderedJson o;
        if (item.extAttrType == QLatin1String("2"))
            o.insert(QStringLiteral("entityId"), item.entityId.toLongLong());
        else
            o.insert(QStringLiteral("entityId"), item.entityId);
        o.insert(QStringLiteral("extAttrName"), item.extAttrName);
        o.insert(QStringLiteral("extAttrType"), item.extAttrType);
        list.append(o);
    }
    return list;
}

// *on*: the text form of "extattrvalue", lower-cased, is "true".
bool isOn(const QJsonObject& entry)
{
    return json::text(entry, QStringLiteral("extattrvalue")).toLower() == kTrue;
}

// The second value, lower-cased; absent reads as "null".
QString secondValue(const QJsonObject& entry)
{
    return json::text(entry, QStringLiteral("ExtAttrValue2")).toLower();
}

// The stored auto-save interval: never below 15 seconds.
QString intervalFrom(const QJsonObject& entry)
{
    const QJsonValue value = entry.value(QStringLiteral("extattrvalue"));
    if (!value.isString() || value.toString() != kTrue)
        return MasterDataRepo::kMinimumAutoSaveSeconds;
    const QJsonValue second = entry.value(QStringLiteral("ExtAttrValue2"));
    if (second.isString()) {
        bool ok = false;
        const qint64 seconds = second.toString().toLongLong(&ok);
        return ok && seconds >= 15 ? second.toString() : MasterDataRepo::kMinimumAutoSaveSeconds;
    }
    // Some organisations send the number itself; it means the same.
    if (second.isDouble() && std::isfinite(second.toDouble()) && second.toDouble() >= 15 &&
        second.toDouble() < 1e15)
        return QString::number(qint64(second.toDouble()));
    return MasterDataRepo::kMinimumAutoSaveSeconds;
}

bool rowHolds(const FlagRow& r, const QJsonObject& entry)
{
    if (!isOn(entry))
        return false;
    const QString second = secondValue(entry);
    switch (r.rule) {
    case Rule::on:
        return true;
    case Rule::caseTypeListed:
        for (const QString& item : second.split(QLatin1Char(',')))
            if (item.trimmed() == r.match)
                return true;
        return false;
    case Rule::stationListed:
        return second.isEmpty() || second.split(QLatin1Char(',')).contains(r.match);
    case Rule::interval:
        break;
    }
    return false;
}

// The entries of a usable reply: each a list whose first element is the attribute object.
QList<QJsonObject> replyEntries(const QJsonArray& content)
{
    QList<QJsonObject> out;
    for (const QJsonValue& entry : content) {
        if (!entry.isArray() || entry.toArray().isEmpty())
            throw JsonReadError(QStringLiteral("an attribute entry is not a list"));
        out.append(json::toObject(entry.toArray().first(), QStringLiteral("attribute entry")));
    }
    return out;
}

// Kept only while the session that asked lasts (`epoch`, read before the request).
void cacheWithoutWaiting(quint64 epoch, const QString& key, const QString& value)
{
    detach(SessionManager::instance().setOrganizationAttributesDataIf(epoch, key, value), kCacheWriteFailed);
}

bool hasText(const std::optional<QString>& value)
{
    return value && !value->isEmpty();
}

// A cached flag holds the JSON text true or false; anything else is dropped and asked for again.
std::optional<bool> cachedFlag(const QString& text)
{
    if (text == kTrue)
        return true;
    if (text == kFalse)
        return false;
    return std::nullopt;
}

QString describe(std::exception_ptr error)
{
    return Console::describe(error);
}

} // namespace

// ---- rows ----------------------------------------------------------------------------------

std::optional<FlagRow> MasterDataRepo::flagRow(const QString& flag, const StationRow& station,
                                               const FlagScope& scope)
{
    const QString o = org(scope.labOrgId);
    const QString acct = scope.labAccountId;
    // The keys of the QuorvexPlus switches carry the station's word.
    const QString stationKey = o + QLatin1Char('_') + station.flagWord + QLatin1Char('_');
    if (flag == kValidationOnTouchGrossAttributes)
        return row(flag, acct, QStringLiteral("Enable.ValidationOnTouchGrossAttributes"), QStringLiteral("3"),
                   acct + QStringLiteral("_Enable.ValidationOnTouchGrossAttributes"), Rule::caseTypeListed,
                   scope.caseType.toLower());
    if (flag == kShorttoLongDimensionsFormat)
        return row(flag, acct, QStringLiteral("Grossing.ShorttoLongDimensionsFormat"), QStringLiteral("3"),
                   acct + QStringLiteral("_Grossing.ShorttoLongDimensionsFormat"));
    if (flag == kAutoSaveInSeconds)
        return row(QString(), o, QStringLiteral("GrossingModule.AutoSaveInSeconds"), QStringLiteral("2"),
                   QString(), Rule::interval);
    for (const QString& grossingSwitch :
         {kEnableAudioRecording, kAutoFinishGrossing, kDontOpenCassetteDetails})
        if (flag == grossingSwitch) {
            const QString name = QStringLiteral("GrossingModule.") + flag;
            return row(flag, o, name, QStringLiteral("2"), o + QLatin1Char('_') + name);
        }
    if (flag == kDisableMandatoryVerification)
        return row(flag, o, QStringLiteral("QuorvexPlus.DisableMandatoryVerification"), QStringLiteral("2"),
                   stationKey + QStringLiteral("QuorvexPlus.DisableMandatoryVerification"),
                   Rule::stationListed, station.name);
    if (flag == kDisableMandatoryJarVerification)
        return row(flag, o, QStringLiteral("QuorvexPlus.DisableMandatoryJarVerification"),
                   QStringLiteral("2"),
                   stationKey + QStringLiteral("QuorvexPlus.DisableMandatoryJarVerification"));
    if (flag == kEnableUnstainedReverification)
        return row(flag, o, QStringLiteral("QuorvexPlus.EnableUnstainedReverification"), QStringLiteral("2"),
                   stationKey + QStringLiteral("QuorvexPlus.EnableUnstainedReverification"));
    if (flag == kEnableAddressAllfacilities)
        return row(flag, o, QStringLiteral("Enable.Address.Allfacilities"), QStringLiteral("2"),
                   stationKey + QStringLiteral("QuorvexPlus.Enable.Address.Allfacilities"));
    return std::nullopt;
}

QList<FlagRow> MasterDataRepo::flagRows(ModuleName station, const FlagScope& scope)
{
    QList<FlagRow> rows;
    const StationRow* entry = StationTable::find(station);
    if (!entry)
        return rows;
    for (const QString& flag : entry->flags) {
        if (std::optional<FlagRow> r = flagRow(flag, *entry, scope))
            rows.append(*r);
        else
            Console::line(QStringLiteral("Error: no such station switch: "), flag);
    }
    return rows;
}

QList<FlagRow> MasterDataRepo::grossingRows(const QString& labAccountId, const QString& caseType,
                                            qint64 labOrgId)
{
    return flagRows(ModuleName::grossing, {labAccountId, caseType, labOrgId});
}

QList<FlagRow> MasterDataRepo::embeddingRows(qint64 labOrgId, const QString& labAccountId)
{
    return flagRows(ModuleName::embedding, {labAccountId, QString(), labOrgId});
}

QList<FlagRow> MasterDataRepo::microtomyRows(qint64 labOrgId, const QString& labAccountId)
{
    return flagRows(ModuleName::microtomy, {labAccountId, QString(), labOrgId});
}

QList<FlagRow> MasterDataRepo::verificationRows(qint64 labOrgId)
{
    return flagRows(ModuleName::verification, {QString(), QString(), labOrgId});
}

QList<FlagRow> MasterDataRepo::receivingRows(qint64 labOrgId)
{
    return flagRows(ModuleName::receiving, {QString(), QString(), labOrgId});
}

// ---- station flags -------------------------------------------------------------------------

QCoro::Task<MasterDataRepo::Flags> MasterDataRepo::getStationFlags(ModuleName station, FlagScope scope)
{
    co_return co_await readFlags(ModuleNames::name(station), flagRows(station, scope));
}

QCoro::Task<> MasterDataRepo::setDefaultValuesFor(ModuleName station, FlagScope scope,
                                                  QList<ExtAttrItem> requested)
{
    co_await setDefaultValues(SessionManager::instance().sessionEpoch(), flagRows(station, scope), requested);
}

QCoro::Task<MasterDataRepo::Flags> MasterDataRepo::getGrossingExtAttr(QString labAccountId, QString caseType,
                                                                      qint64 labOrgId)
{
    return getStationFlags(ModuleName::grossing, {labAccountId, caseType, labOrgId});
}

QCoro::Task<MasterDataRepo::Flags> MasterDataRepo::getEmbeddingExtAttr(qint64 labOrgId, QString labAccountId)
{
    return getStationFlags(ModuleName::embedding, {labAccountId, QString(), labOrgId});
}

QCoro::Task<MasterDataRepo::Flags> MasterDataRepo::getMicrotomyExtAttr(qint64 labOrgId, QString labAccountId)
{
    return getStationFlags(ModuleName::microtomy, {labAccountId, QString(), labOrgId});
}

QCoro::Task<MasterDataRepo::Flags> MasterDataRepo::getVerificationExtAttr(qint64 labOrgId)
{
    return getStationFlags(ModuleName::verification, {QString(), QString(), labOrgId});
}

QCoro::Task<MasterDataRepo::Flags> MasterDataRepo::getReceivingExtAttr(qint64 labOrgId)
{
    return getStationFlags(ModuleName::receiving, {QString(), QString(), labOrgId});
}

QCoro::Task<> MasterDataRepo::setDefaultValuesforGrossing(QString labAccountId, QString caseType,
                                                          qint64 labOrgId, QList<ExtAttrItem> requested)
{
    return setDefaultValuesFor(ModuleName::grossing, {labAccountId, caseType, labOrgId}, requested);
}

QCoro::Task<> MasterDataRepo::setDefaultValuesforEmbedding(qint64 labOrgId, QString labAccountId,
                                                           QList<ExtAttrItem> requested)
{
    return setDefaultValuesFor(ModuleName::embedding, {labAccountId, QString(), labOrgId}, requested);
}

QCoro::Task<> MasterDataRepo::setDefaultValuesforMicrotomy(qint64 labOrgId, QString labAccountId,
                                                           QList<ExtAttrItem> requested)
{
    return setDefaultValuesFor(ModuleName::microtomy, {labAccountId, QString(), labOrgId}, requested);
}

QCoro::Task<> MasterDataRepo::setDefaultValuesforVerification(qint64 labOrgId, QList<ExtAttrItem> requested)
{
    return setDefaultValuesFor(ModuleName::verification, {QString(), QString(), labOrgId}, requested);
}

QCoro::Task<> MasterDataRepo::setDefaultValuesforReceiving(qint64 labOrgId, QList<ExtAttrItem> requested)
{
    return setDefaultValuesFor(ModuleName::receiving, {QString(), QString(), labOrgId}, requested);
}

QCoro::Task<> MasterDataRepo::setDefaultValues(quint64 epoch, QList<FlagRow> rows,
                                               QList<ExtAttrItem> requested)
{
    SessionManager& session = SessionManager::instance();
    for (const FlagRow& r : rows) {
        if (!requested.contains(r.item))
            continue;
        if (r.rule == Rule::interval)
            detach(session.setAutoSaveInSecondsIf(epoch, kMinimumAutoSaveSeconds), kCacheWriteFailed);
        else
            cacheWithoutWaiting(epoch, r.cacheKey, kFalse);
    }
    co_return;
}

QCoro::Task<MasterDataRepo::Flags> MasterDataRepo::readFlags(QString what, QList<FlagRow> rows)
{
    Flags flags;
    for (const FlagRow& r : rows)
        if (r.rule != Rule::interval)
            flags.insert(r.flag, false);

    try {
        SessionManager& session = SessionManager::instance();
        const quint64 epoch = session.sessionEpoch();
        QList<FlagRow> wanted;
        for (const FlagRow& r : rows) {
            if (r.rule == Rule::interval) {
                if (!hasText(co_await session.getAutoSaveInSeconds()))
                    wanted.append(r);
                continue;
            }
            const std::optional<QString> cached = co_await session.getOrganizationAttributesData(r.cacheKey);
            if (!hasText(cached)) {
                wanted.append(r);
                continue;
            }
            if (const std::optional<bool> flag = cachedFlag(*cached)) {
                flags[r.flag] = *flag;
                continue;
            }
            // A damaged entry is dropped and asked for again; the reply writes it anew.
            cacheWithoutWaiting(epoch, r.cacheKey, QString());
            wanted.append(r);
        }
        if (wanted.isEmpty())
            co_return flags;

        QList<ExtAttrItem> items;
        for (const FlagRow& r : wanted)
            items.append(r.item);
        const std::optional<CommonResponseModel> reply =
            co_await ApiServices::instance().postReq(kExtAttrPath, RequestBody(requestList(items)));
        if (!reply || !reply->isSuccess())
            co_return flags; // no usable reply: nothing is cached, the next load asks again

        if (!reply->content.isArray() || reply->content.toArray().isEmpty()) {
            co_await setDefaultValues(epoch, wanted, items);
            co_return flags;
        }

        // The whole reply is read before anything is cached, so a malformed one caches nothing.
        const QList<QJsonObject> entries = replyEntries(reply->content.toArray());
        std::optional<QString> interval;
        QList<std::pair<QString, bool>> answers;
        for (const QJsonObject& entry : entries) {
            const QString name = json::text(entry, QStringLiteral("extattrname"));
            for (const FlagRow& r : wanted) {
                if (r.item.extAttrName != name)
                    continue;
                if (r.rule == Rule::interval) {
                    interval = intervalFrom(entry);
                } else {
                    const bool value = rowHolds(r, entry);
                    answers.append({r.flag, value});
                    cacheWithoutWaiting(epoch, r.cacheKey, flagText(value));
                }
            }
        }
        for (const auto& [flag, value] : answers)
            flags[flag] = value;
        // The copy holds the interval at once, for every reader; the keyring write is not waited for.
        if (interval)
            detach(session.setAutoSaveInSecondsIf(epoch, *interval), kCacheWriteFailed);
    } catch (...) {
        Console::line(QStringLiteral("Error getting %1 configuration flags: ").arg(what),
                      describe(std::current_exception()));
    }
    co_return flags;
}

// ---- previous-state override ---------------------------------------------------------------

QString MasterDataRepo::previousStateKey(qint64 organizationId, ModuleName station)
{
    const StationRow* row = StationTable::find(station);
    if (!row || row->previousStateWord.isEmpty())
        return QString();
    return org(organizationId) + QLatin1Char('_') + row->previousStateWord + QLatin1Char('_') +
           kOverrideAttribute;
}

QCoro::Task<bool> MasterDataRepo::getPreviousStateValidationFlag(qint64 organizationId, ModuleName station)
{
    try {
        const quint64 epoch = SessionManager::instance().sessionEpoch();
        const QString key = previousStateKey(organizationId, station);
        if (!key.isEmpty()) {
            if (const std::optional<bool> cached = co_await _getOverrideStateValidation(key))
                co_return *cached;
        }
        const QList<ExtAttrItem> items{
            ExtAttrItem{org(organizationId), kOverrideAttribute, QStringLiteral("2")}};
        const std::optional<CommonResponseModel> reply =
            co_await ApiServices::instance().postReq(kExtAttrPath, RequestBody(requestList(items)));
        if (!reply || !reply->isSuccess())
            co_return false; // no usable reply: the default for this call only

        if (!reply->content.isArray() || reply->content.toArray().isEmpty()) {
            _setDefaultFlags(epoch, organizationId);
            co_return false;
        }
        const QJsonObject entry = replyEntries(reply->content.toArray()).first();
        co_return co_await _updateSessionManager(epoch, organizationId, station, isOn(entry),
                                                 secondValue(entry));
    } catch (...) {
        Console::line(QStringLiteral("Error getting the previous-state override: "),
                      describe(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<std::optional<bool>> MasterDataRepo::_getOverrideStateValidation(QString key)
{
    const std::optional<QString> cached =
        co_await SessionManager::instance().getOrganizationAttributesData(key);
    if (!hasText(cached))
        co_return std::nullopt;
    co_return *cached == kTrue;
}

QCoro::Task<bool> MasterDataRepo::_updateSessionManager(quint64 epoch, qint64 organizationId,
                                                        ModuleName station, bool value, QString second)
{
    if (second.isEmpty()) {
        _setFlagValuesForAllModules(epoch, organizationId, value);
        co_return value;
    }
    const QString name = ModuleNames::name(station);
    if (!second.contains(name)) {
        if (previousStateKey(organizationId, station).isEmpty())
            co_return false; // this station keeps no entry of its own
        _updateModuleFlag(epoch, organizationId, station, !value);
        co_return !value;
    }
    for (const StationRow& row : StationTable::rows())
        if (!row.previousStateWord.isEmpty())
            _updateModuleFlag(epoch, organizationId, row.module, second.contains(row.name) ? value : !value);
    co_return value;
}

void MasterDataRepo::_updateModuleFlag(quint64 epoch, qint64 organizationId, ModuleName station, bool value)
{
    cacheWithoutWaiting(epoch, previousStateKey(organizationId, station), flagText(value));
}

void MasterDataRepo::_setFlagValuesForAllModules(quint64 epoch, qint64 organizationId, bool value)
{
    for (const StationRow& row : StationTable::rows())
        if (row.previousStateForAll)
            _updateModuleFlag(epoch, organizationId, row.module, value);
}

void MasterDataRepo::_setDefaultFlags(quint64 epoch, qint64 organizationId)
{
    _setFlagValuesForAllModules(epoch, organizationId, false);
}

// ---- site not submitted --------------------------------------------------------------------

QString MasterDataRepo::hideSiteNotSubmittedKey(qint64 labOrgId, const QString& caseType)
{
    return org(labOrgId) + QStringLiteral("_HideSiteNotSubmitted_") + caseType;
}

QString MasterDataRepo::showSiteNotUsedKey(qint64 labOrgId, ModuleName station)
{
    const StationRow* row = StationTable::find(station);
    if (!row || row->siteNotUsedSuffix.isEmpty())
        return QString();
    return org(labOrgId) + row->siteNotUsedSuffix;
}

namespace {

ModuleName workstationStation()
{
    return ModuleNames::fromName(SharedPref::instance().getModuleName().value_or(QString()));
}

OrderedJson attributeRequest(qint64 organizationId, const QString& attributeType)
{
    OrderedJson body;
    body.insert(QStringLiteral("organizationId"), organizationId);
    body.insert(QStringLiteral("caseType"), QString());
    body.insert(QStringLiteral("attributeType"), attributeType);
    return body;
}

bool isTrueValue(const QJsonValue& v)
{
    return (v.isBool() && v.toBool()) || (v.isString() && v.toString() == kTrue);
}

} // namespace

QCoro::Task<bool> MasterDataRepo::hideSiteNotSubmitted(QString caseType, qint64 labOrgId,
                                                       QString showAttributeType)
{
    try {
        SessionManager& session = SessionManager::instance();
        const quint64 epoch = session.sessionEpoch();
        const std::optional<UserModel> user = co_await session.getUserDetails();
        const ModuleName station = workstationStation();

        const QString hideKey = hideSiteNotSubmittedKey(labOrgId, caseType);
        const std::optional<QString> hide = co_await session.getOrganizationAttributesData(hideKey);
        std::optional<QString> show;
        if (const QString showKey = showSiteNotUsedKey(labOrgId, station); !showKey.isEmpty())
            show = co_await session.getOrganizationAttributesData(showKey);

        if (hide == kTrue)
            co_return true;
        if (hasText(show))
            co_return *show != kTrue;

        if (!user) {
            Console::line(QStringLiteral("Error getting the site-not-submitted switch: "),
                          QStringLiteral("no signed-in user"));
            co_return false;
        }
        const std::optional<CommonResponseModel> reply = co_await ApiServices::instance().postReq(
            kOrgAttributesPath, RequestBody(attributeRequest(user->organizationId, kHideSiteNotSubmitted)));
        if (reply && reply->isSuccess()) {
            if (!reply->content.isArray())
                throw JsonReadError(QStringLiteral("\"content\" is not a list"));
            const QString wanted = caseType.toLower();
            for (const QJsonValue& item : reply->content.toArray()) {
                const QJsonObject attribute = json::toObject(item, QStringLiteral("content"));
                const QJsonValue value = attribute.value(QStringLiteral("AttributeValue"));
                const bool forThisCaseType =
                    json::text(attribute, QStringLiteral("AttributeContext")).toLower() == wanted &&
                    isTrueValue(value);
                // An empty value hides the choice for every case type.
                const bool forAll = value.isString() && value.toString().isEmpty();
                if (forThisCaseType || forAll) {
                    cacheWithoutWaiting(epoch, hideKey, kTrue);
                    co_return true;
                }
            }
        }
        co_return !(co_await _showSiteNotUsed(epoch, labOrgId, station, showAttributeType));
    } catch (...) {
        Console::line(QStringLiteral("Error getting the site-not-submitted switch: "),
                      describe(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<bool> MasterDataRepo::sNSflagsOfGrossingAndVerificationMOdule(qint64 labOrgId, ModuleName station,
                                                                          QString showAttributeType)
{
    return _showSiteNotUsed(SessionManager::instance().sessionEpoch(), labOrgId, station,
                            std::move(showAttributeType));
}

QCoro::Task<bool> MasterDataRepo::_showSiteNotUsed(quint64 epoch, qint64 labOrgId, ModuleName station,
                                                   QString showAttributeType)
{
    try {
        const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
        if (!user) {
            Console::line(QStringLiteral("Error getting the site-not-used show switch: "),
                          QStringLiteral("no signed-in user"));
            co_return true;
        }
        const std::optional<CommonResponseModel> reply = co_await ApiServices::instance().postReq(
            kOrgAttributesPath, RequestBody(attributeRequest(user->organizationId, showAttributeType)));
        if (!reply || !reply->isSuccess())
            co_return true; // no usable reply: shown for this call, nothing cached

        if (!reply->content.isArray() || reply->content.toArray().isEmpty())
            throw JsonReadError(QStringLiteral("no show switch in the reply"));
        const QJsonValue value = json::toObject(reply->content.toArray().first(), QStringLiteral("content"))
                                     .value("AttributeValue");
        const bool hidden = (value.isBool() && !value.toBool()) ||
                            (value.isString() && (value.toString() == kFalse || value.toString().isEmpty()));
        const bool showIt = !hidden;
        if (const QString key = showSiteNotUsedKey(labOrgId, station); !key.isEmpty())
            cacheWithoutWaiting(epoch, key, flagText(showIt));
        co_return showIt;
    } catch (...) {
        Console::line(QStringLiteral("Error getting the site-not-used show switch: "),
                      describe(std::current_exception()));
    }
    co_return true;
}

// ---- tags, categories, attachments ---------------------------------------------------------

QString MasterDataRepo::orgTagsKey(const QString& prefix, qint64 labOrgId, const QString& caseType)
{
    return prefix + QStringLiteral("_orgtags") + org(labOrgId) + QLatin1Char('_') + caseType;
}

QCoro::Task<QJsonArray> MasterDataRepo::getOrganizationTagsDetails(QString caseType, qint64 labAccountId,
                                                                   qint64 labOrgId, QString cachePrefix,
                                                                   QString status)
{
    try {
        SessionManager& session = SessionManager::instance();
        const quint64 epoch = session.sessionEpoch();
        const QString key = orgTagsKey(cachePrefix, labOrgId, caseType);
        const std::optional<QString> cached = co_await session.getOrganizationAttributesData(key);
        if (hasText(cached)) {
            const QJsonDocument doc = QJsonDocument::fromJson(cached->toUtf8());
            if (doc.isArray())
                co_return doc.array();
            // A damaged entry is dropped and the list fetched once more.
            cacheWithoutWaiting(epoch, key, QString());
        }

        OrderedJson body;
        body.insert(QStringLiteral("tagType"), QStringLiteral("CaseTags"));
        body.insert(QStringLiteral("caseType"), caseType);
        body.insert(QStringLiteral("labOrgId"), labOrgId);
        body.insert(QStringLiteral("labAccountId"), labAccountId);
        body.insert(QStringLiteral("status"), status);
        const std::optional<CommonResponseModel> reply =
            co_await ApiServices::instance().postReq(kOrgTagsPath, RequestBody(body));
        if (!reply)
            co_return QJsonArray();
        if (reply->isSuccess()) {
            if (!reply->content.isArray())
                throw JsonReadError(QStringLiteral("\"content\" is not a list"));
            const QJsonArray tags = reply->content.toArray();
            cacheWithoutWaiting(epoch, key, QString::fromUtf8(json::compact(tags)));
            co_return tags;
        }
        if (reply->isEmptyResult()) {
            // The empty text counts as absent: the next load asks again.
            cacheWithoutWaiting(epoch, key, QString());
        }
    } catch (...) {
        Console::line(QStringLiteral("Error getting the organisation tags: "),
                      describe(std::current_exception()));
    }
    co_return QJsonArray();
}

QCoro::Task<std::optional<QStringList>> MasterDataRepo::getGrossingImagesCategories()
{
    try {
        co_return co_await SupplementRequests::getOrganizationCategories(
            QStringLiteral("GrossingMicrograph"));
    } catch (...) {
        Console::line(QStringLiteral("Error getting the grossing image categories: "),
                      describe(std::current_exception()));
    }
    co_return std::nullopt;
}

OrderedJson MasterDataRepo::attachmentBody(const QString& basePath, const QString& filePath,
                                           const QString& fileName,
                                           const std::optional<QString>& workstationId)
{
    OrderedJson body = SupplementRequests::attachmentContentBody(basePath, filePath, fileName);
    body.insert(QStringLiteral("workstationId"),
                workstationId ? OrderedJson(*workstationId) : OrderedJson(nullptr));
    return body;
}

QCoro::Task<std::optional<QByteArray>> MasterDataRepo::viewAttachment(QString basePath, QString filePath,
                                                                      QString fileName)
{
    try {
        const std::optional<QString> workstationId = SharedPref::instance().getWorkStationId();
        co_return co_await ApiServices::instance().getBytesPostReq(
            RequestBody(attachmentBody(basePath, filePath, fileName, workstationId)));
    } catch (...) {
        Console::line(QStringLiteral("Error downloading the attachment: "),
                      describe(std::current_exception()));
    }
    co_return std::nullopt;
}
