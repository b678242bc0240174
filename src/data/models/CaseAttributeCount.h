#pragma once

#include "data/models/OrderedJson.h"

#include <QJsonObject>
#include <QtGlobal>

// The badge counts of a case's bottom bar. All three 0 stands for "no counts".
struct CaseAttributeCount {
    qint64 qaCount = 0;
    qint64 flagCount = 0;
    qint64 attachmentCount = 0;

    static CaseAttributeCount fromJson(const QJsonObject& map);
    OrderedJson toJson() const;

    bool operator==(const CaseAttributeCount&) const = default;
};
