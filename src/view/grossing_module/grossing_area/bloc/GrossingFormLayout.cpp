#include "view/grossing_module/grossing_area/bloc/GrossingFormLayout.h"

#include "data/models/JsonRead.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

GrossingFormLayout GrossingFormLayout::parse(const QString& jsonConfig)
{
    GrossingFormLayout layout;
    try {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(jsonConfig.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            throw JsonReadError(QStringLiteral("configuration is not a JSON object"));
        const QJsonValue desktop = doc.object().value(QStringLiteral("desktop"));
        if (!desktop.isArray())
            throw JsonReadError(QStringLiteral("\"desktop\" is not a list"));
        for (const QJsonValue& entryValue : desktop.toArray()) {
            if (!entryValue.isObject())
                throw JsonReadError(QStringLiteral("a layout entry is not an object"));
            const QJsonObject entry = entryValue.toObject();
            ++layout.entries;
            const bool isColumn = entry.contains(QStringLiteral("column"));
            const QJsonValue list = entry.value(isColumn ? QStringLiteral("column") : QStringLiteral("row"));
            if (!list.isArray())
                throw JsonReadError(QStringLiteral("a layout entry has neither a column nor a row list"));
            Column column;
            for (const QJsonValue& fieldValue : list.toArray()) {
                if (!fieldValue.isObject())
                    throw JsonReadError(QStringLiteral("a field is not an object"));
                const QJsonObject object = fieldValue.toObject();
                const FormFieldSetting field = FormFieldSetting::fromMap(object);
                if (QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact))
                        .contains(QStringLiteral("grossDescription")))
                    ++layout.grossDescriptionFields;
                if (field.mandatory)
                    layout.mandatory.append(field);
                if (isColumn) {
                    column.fields.append(field);
                } else {
                    ++layout.rowFields;
                    const bool later = layout.rowFields >= 3;
                    layout.rowItems.append(
                        {field, later ? 8 : 16, later ? 3 : 2, layout.grossDescriptionFields});
                }
            }
            if (isColumn) {
                column.share = layout.entries <= 2 ? 2 : layout.entries;
                layout.columns.append(column);
            }
        }
    } catch (const JsonReadError&) {
        layout.columns.clear();
        layout.failed = true;
    }
    return layout;
}

QList<FormFieldSetting> GrossingFormLayout::rowChildren(FormFieldSetting& row, bool hideSiteNotSubmitted,
                                                        QList<FormFieldSetting>& mandatory)
{
    if (hideSiteNotSubmitted)
        row.children.removeIf([](const FormFieldSetting& child) {
            return child.key.toLower() == QStringLiteral("sitenotsubmitted");
        });
    for (const FormFieldSetting& child : row.children)
        if (child.mandatory)
            mandatory.append(child);
    return row.children;
}
