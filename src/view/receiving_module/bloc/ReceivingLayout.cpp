#include "view/receiving_module/bloc/ReceivingLayout.h"

#include "data/models/JsonRead.h"
#include "data/models/PackageDetailsModel.h"
#include "utils/Console.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace receiving {

ItemKind itemKind(const QString& widget)
{
    const QString kind = widget.toLower();
    if (kind == QLatin1String("textfield") || kind == QLatin1String("popup"))
        return ItemKind::facilityList;
    if (kind == QLatin1String("sampletypes"))
        return ItemKind::sampleTypes;
    if (kind == QLatin1String("scaningcards"))
        return ItemKind::receipts;
    return ItemKind::empty;
}

QList<LayoutColumn> parseLayout(const QString& jsonConfig)
{
    QList<LayoutColumn> row;
    const QJsonDocument doc = QJsonDocument::fromJson(jsonConfig.toUtf8());
    const QJsonArray columns = doc.object().value(QStringLiteral("row")).toArray();
    for (const QJsonValue& c : columns) {
        LayoutColumn column;
        column.flex = row.size() == 1 ? 6 : 3;
        for (const QJsonValue& item : c.toObject().value(QStringLiteral("column")).toArray()) {
            LayoutItem out;
            try {
                out.model = ReceivedFromModel::fromJson(item.toObject());
                out.kind = itemKind(out.model.widget);
            } catch (const JsonReadError&) {
                Console::line(QStringLiteral("Error reading a receiving layout item: "),
                              QStringLiteral("skipped"));
                out = {};
            }
            column.items.append(out);
        }
        row.append(column);
    }
    return row;
}

QString facilityDisplayText(const ReceivingAreaOrderingFacility& facility)
{
    if (facility.accountCode.isEmpty())
        return facility.displayName;
    return facility.displayName + QStringLiteral(" - ") + facility.accountCode;
}

QList<ReceivingAreaOrderingFacility>
filterFacilityData(const QList<ReceivingAreaOrderingFacility>& facilities, const QString& query)
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return facilities;
    QList<ReceivingAreaOrderingFacility> out;
    for (const ReceivingAreaOrderingFacility& f : facilities)
        if (f.displayName.toLower().contains(q) || f.accountCode.toLower().contains(q) ||
            f.locationCode.toLower().contains(q) || f.clientNumber.toLower().contains(q))
            out.append(f);
    return out;
}

QString addressLine(const PackageLocationDetails& entry)
{
    QString code;
    if (!entry.accountCode.isEmpty())
        code = entry.locationCode.isEmpty() ? entry.accountCode
                                            : entry.accountCode + QStringLiteral(" - ") + entry.locationCode;
    QString street;
    if (entry.facilityAddress1.isEmpty())
        street = entry.facilityAddress2;
    else if (entry.facilityAddress2.isEmpty())
        street = entry.facilityAddress1;
    else
        street = entry.facilityAddress1 + QLatin1Char(' ') + entry.facilityAddress2;
    if (!code.isEmpty() && !street.isEmpty())
        return code + QStringLiteral(", ") + street;
    return code.isEmpty() ? street : code;
}

int cardIndex(const QList<PackageLocationDetails>& entries, qint64 facilityAccountId)
{
    int index = -1;
    for (int i = 0; i < entries.size(); ++i)
        if (entries.at(i).facilityAccountID == facilityAccountId)
            index = i;
    return index;
}

QString imagesCountText(qsizetype count)
{
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

bool showsFinish(int navBarIndex, bool edited, bool savedThisVisit, bool completed)
{
    return navBarIndex == 0 && !completed && (edited || savedThisVisit);
}

} // namespace receiving
