#include "view/embedding_module/embedding_area/bloc/EmbeddingFormRules.h"

#include "utils/Console.h"
#include "utils/DateTimeUtils.h"
#include "view/embedding_module/embedding/bloc/EmbeddingBloc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace EmbeddingFormRules {

std::optional<QList<FormFieldSetting>> parseColumns(const QString& jsonConfig)
{
    if (jsonConfig.trimmed().isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(jsonConfig.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue desktop = document.object().value(QStringLiteral("desktop"));
    if (!desktop.isArray())
        return std::nullopt;
    QList<FormFieldSetting> columns;
    try {
        for (const QJsonValue& entry : desktop.toArray()) {
            const QJsonValue embedding = entry.toObject().value(QStringLiteral("embedding"));
            if (!embedding.isArray())
                return std::nullopt;
            for (const QJsonValue& column : embedding.toArray()) {
                const QJsonValue fields = column.toObject().value(QStringLiteral("column"));
                if (!fields.isArray() || fields.toArray().isEmpty() || !fields.toArray().first().isObject())
                    return std::nullopt;
                columns.append(FormFieldSetting::embeddingfromMap(fields.toArray().first().toObject()));
            }
        }
    } catch (...) {
        Console::line(QStringLiteral("Error reading the embedding form: "),
                      Console::describe(std::current_exception()));
        return std::nullopt;
    }
    return columns;
}

QList<FormFieldSetting> mandatoryFields(const QList<FormFieldSetting>& columns)
{
    QList<FormFieldSetting> mandatory;
    for (const FormFieldSetting& field : columns) {
        if (field.mandatory)
            mandatory.append(field);
        // A comment placed inside a card is checked too.
        mandatory.append(mandatoryFields(field.children));
    }
    return mandatory;
}

QString keyValue(const QString& key, const EmbeddingLoaded& loaded)
{
    const QString k = key.toLower();
    if (k == QStringLiteral("pieces"))
        return loaded.materialData.pieces;
    if (k == QStringLiteral("embeddingcompleted"))
        return QStringLiteral("by ") + loaded.caseInformation.embeddingDoneBy + QStringLiteral(" on ") +
               Utils::getConvertedDateTime(loaded.caseInformation.embeddingDoneOn);
    if (k == QStringLiteral("comments"))
        return loaded.materialData.comments;
    return QStringLiteral("N/A");
}

QString listCount(qsizetype count)
{
    return count > 100 ? QStringLiteral("99+") : QString::number(count);
}

QString imageCount(qint64 count)
{
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

QString cardTitle(const QString& heading, const QString& sequenceLabel, qint64 cassetteSequence)
{
    return heading + QStringLiteral(" - ") + sequenceLabel + QString::number(cassetteSequence);
}

QString finishLabel(bool embedded, bool redoEmbedding)
{
    return !embedded || redoEmbedding ? QStringLiteral("Finish") : QStringLiteral("Done");
}

CommentComposer::CommentComposer(const QString& comment, const QStringList& selectedIds)
    : m_comment(comment.trimmed()), m_selected(selectedIds)
{
}

void CommentComposer::toggle(const OrganizationCommentsModel& entry)
{
    const QString id = QString::number(entry.id);
    const QString description = entry.description.trimmed();
    if (m_selected.contains(id)) {
        // Only what switching it on added goes: the blank before it and one occurrence.
        const QString added = QStringLiteral(" ") + description;
        qsizetype at = description.isEmpty() ? -1 : m_comment.lastIndexOf(added);
        qsizetype length = added.size();
        if (at < 0 && !description.isEmpty()) {
            at = m_comment.lastIndexOf(description);
            length = description.size();
        }
        if (at >= 0)
            m_comment.remove(at, length);
        m_selected.removeAll(id);
    } else {
        m_selected.append(id);
        m_comment = m_comment.trimmed() + QStringLiteral(" ") + description;
    }
    m_changed = true;
}

QList<OrganizationCommentsModel> CommentComposer::filter(const QList<OrganizationCommentsModel>& templates,
                                                         const QString& search)
{
    if (search.isEmpty())
        return templates;
    QList<OrganizationCommentsModel> shown;
    for (const OrganizationCommentsModel& entry : templates)
        if (entry.templateName.toLower().contains(search.toLower()))
            shown.append(entry);
    return shown;
}

QString CommentComposer::searchText(const QString& typed)
{
    qsizetype start = 0;
    while (start < typed.size() && typed.at(start).isSpace())
        ++start;
    return typed.mid(start);
}

} // namespace EmbeddingFormRules
