/*
 * Reads the three badge counts from JSON and writes them back under the same keys. All three go
 * through requireInteger, so the zeros in the struct serve default-constructed objects, not as a
 * stated fallback for reading.
 */
#include "data/models/CaseAttributeCount.h"

#include "data/models/JsonRead.h"

CaseAttributeCount CaseAttributeCount::fromJson(const QJsonObject& map)
{
    CaseAttributeCount c;
    c.qaCount = json::requireInteger(map, QStringLiteral("qaCount"));
    c.flagCount = json::requireInteger(map, QStringLiteral("flagCount"));
    c.attachmentCount = json::requireInteger(map, QStringLiteral("attachmentCount"));
    return c;
}

OrderedJson CaseAttributeCount::toJson() const
{
    OrderedJson map;
    map.insert(QStringLiteral("qaCount"), qaCount);
    map.insert(QStringLiteral("flagCount"), flagCount);
    map.insert(QStringLiteral("attachmentCount"), attachmentCount);
    return map;
}
