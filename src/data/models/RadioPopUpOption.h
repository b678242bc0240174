#pragma once

#include <QJsonObject>
#include <QString>

// One option of a configured option field ("radioPopUpOptions" items); the pickers show and
// return only its key.
struct RadioPopUpOption {
    QString key;
    QString value;

    // "key" must be a text; "value" may be anything and is kept in its text form (empty when absent).
    static RadioPopUpOption fromMap(const QJsonObject& map);
    QJsonObject toMap() const;

    bool operator==(const RadioPopUpOption&) const = default;
};
