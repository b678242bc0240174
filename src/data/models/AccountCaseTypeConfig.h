#pragma once

#include "data/models/OrderedJson.h"

#include <QJsonObject>
#include <QString>
#include <QtGlobal>
#include <optional>

// The form configuration of one station for one lab account and case type. No configuration
// means the station is not enabled for that case type.
struct AccountCaseTypeConfig {
    qint64 organizationId = 0; // never read: always 0 after a read
    qint64 labAccountId = 0;
    QString caseType;
    QString status; // the station the configuration belongs to
    bool isactive = false;
    QString jsonConfig; // JSON text; the forms decode it themselves
    QString htmlConfig;
    qint64 configId = 0;

    // Throws JsonReadError when "labAccountId", "configId" or "isactive" is missing or mistyped.
    static AccountCaseTypeConfig fromMap(const QJsonObject& map);
    // Reads the JSON text of a map (the cached form); throws JsonReadError on any fault.
    static AccountCaseTypeConfig fromJson(const QString& text);
    // As fromJson, but a text that does not read gives nothing.
    static std::optional<AccountCaseTypeConfig> tryFromJson(const QString& text);

    OrderedJson toMap() const;
    QString toJson() const;
    QString toString() const;

    // organizationId takes no part.
    bool operator==(const AccountCaseTypeConfig& other) const;
};

size_t qHash(const AccountCaseTypeConfig& config, size_t seed = 0);
