#pragma once

#include "data/models/OrderedJson.h"

#include <QJsonObject>
#include <QString>

// A print agent or a print service of the directory. Read from the directory's capitalised keys,
// written under the record's own names.
struct PrintingServices {
    QString oldDomainName; // empty for a print agent
    QString oldDisplayName;
    QString newAgentId;
    QString oldAgentName;
    QString deployment;
    QString newDisplayName;
    QString newSerivceIp;

    static PrintingServices fromMap(const QJsonObject& map);
    static PrintingServices fromJson(const QString& text);
    OrderedJson toMap() const;
    QString toJson() const;
    QString toString() const;

    bool isAgent() const { return oldDomainName.isEmpty(); }
    // The pick-list caption: agent name (display name) for an agent, domain (display name) otherwise.
    QString caption() const;
    // The caption with each part trimmed, as kept for the workstation's print configuration.
    QString configurationText() const;

    // The service address takes no part.
    bool operator==(const PrintingServices& other) const;
};

size_t qHash(const PrintingServices& service, size_t seed = 0);
