#pragma once

// The organisation's master data as the fake serves it. Each list lives in the back end's store
// under its key (seeded from data/masterdata/), so a test can change what the server knows.

#include "FakeBackend.h"

#include <QJsonObject>
#include <QString>

namespace fake::masterdata {

// Items {"entityId", "extAttrType", "extattrname", "extattrvalue", "ExtAttrValue2"?}.
inline const QString kExtAttributes = QStringLiteral("masterdata/extattributes");
// Organisation attribute objects in the server's PascalCase form.
inline const QString kOrgAttributes = QStringLiteral("masterdata/orgattributes");
// Items {"labOrgId", "caseType", "tags": [groups]}.
inline const QString kOrgTags = QStringLiteral("masterdata/orgtags");
inline const QString kCategories = QStringLiteral("masterdata/categories");
// Items {"basePath", "filePath", "fileName", "contentBase64"}; paths with single backslashes.
inline const QString kAttachments = QStringLiteral("masterdata/attachments");
inline const QString kCaseTypeConfigs = QStringLiteral("masterdata/casetypeconfigs");
inline const QString kAccountCaseTypes = QStringLiteral("masterdata/accountcasetypes");
inline const QString kLookups = QStringLiteral("masterdata/lookups");
inline const QString kZipCodes = QStringLiteral("masterdata/zipcodes");

// Adds or replaces one extended attribute. A null second value leaves "ExtAttrValue2" out.
void setExtAttribute(FakeBackend& backend, const QJsonValue& entityId, const QString& type,
                     const QString& name, const QJsonValue& value,
                     const QJsonValue& second = QJsonValue(QJsonValue::Undefined));
void removeExtAttribute(FakeBackend& backend, const QJsonValue& entityId, const QString& name);

// Answers every request to this master-data path with the given envelope, after the usual checks
// of what was received (for replies the data cannot produce: failures, odd shapes).
void setCannedReply(FakeBackend& backend, const QString& path, const QJsonObject& envelope);

} // namespace fake::masterdata
