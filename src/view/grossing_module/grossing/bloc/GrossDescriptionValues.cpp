#include "view/grossing_module/grossing/bloc/GrossDescriptionValues.h"

#include <QRegularExpression>

namespace Utils {

namespace {

QString at(const std::optional<QStringList>& list, qsizetype i)
{
    return list && i < list->size() ? list->at(i) : QString();
}

// Appends a part, joined by " x " when there is text before it.
void joinDimension(QString& row, const QString& part)
{
    if (part.isEmpty())
        return;
    row = row.isEmpty() ? part : row + QStringLiteral(" x ") + part;
}

QString siteAndCassetteRange(const QString& cassetteCount, const QString& label,
                             const std::optional<QList<CaseMaterialInfoModel>>& cassettes)
{
    QString text = label;
    std::optional<qint64> first;
    std::optional<qint64> last;
    if (cassettes) {
        for (const CaseMaterialInfoModel& c : *cassettes) {
            // Exact comparison, as the form marks removed cassettes.
            if (c.status == QStringLiteral("deleted"))
                continue;
            if (!first)
                first = c.sequence;
            last = c.sequence;
        }
    }
    if (first)
        text += QString::number(*first);
    if (cassetteCount == QStringLiteral("1") || !cassettes)
        return text;
    return text + QLatin1Char('-') + label + (last ? QString::number(*last) : QString());
}

} // namespace

QString getDimension(const GrossingAreaLoadedState& form, const GrossingLoaded& grossing)
{
    if (grossing.caseInformation.caseType.toLower() == QStringLiteral("prostate histology")) {
        static const QRegularExpression edges(QStringLiteral("^[,.]+|[,.]+$"));
        return form.proStateTextControllersLength.value_or(QString()).replace(edges, QString()).trimmed();
    }
    if (!form.textControllersLength || !form.textControllersBreadth || !form.textControllersHeight)
        return QString();
    QStringList rows;
    for (qsizetype i = 0; i < 10; ++i) {
        QString row = at(form.textControllersLength, i);
        joinDimension(row, at(form.textControllersBreadth, i));
        joinDimension(row, at(form.textControllersHeight, i));
        if (!row.isEmpty())
            rows.append(row);
    }
    if (rows.isEmpty())
        return QString();
    if (rows.size() == 1)
        return rows.first().trimmed();
    const QString lastRow = rows.takeLast();
    const QString joined = rows.join(QStringLiteral(", ")) + QStringLiteral(" and ") + lastRow;
    return joined.trimmed();
}

QString getShortToLongDimensions(const std::optional<GrossingAreaLoadedState>& form)
{
    if (!form || !form->textControllersLength || !form->textControllersBreadth)
        return QString();
    const QString length = at(form->textControllersLength, 0);
    const QString breadth = at(form->textControllersBreadth, 0);
    if (breadth.trimmed().isEmpty())
        return length;
    return length + QStringLiteral(" to ") + breadth;
}

QString getDimensionRange(const GrossingAreaLoadedState& form)
{
    if (!form.textControllersLength || !form.textControllersBreadth || !form.textControllersHeight)
        return QString();
    struct Row {
        QStringList texts;
        qint64 product = 0;
    };
    std::optional<Row> smallest;
    std::optional<Row> largest;
    for (qsizetype i = 0; i < form.textControllersLength->size(); ++i) {
        Row row;
        qint64 product = 1;
        for (const auto* list :
             {&form.textControllersLength, &form.textControllersBreadth, &form.textControllersHeight}) {
            const QString text = at(*list, i).trimmed();
            bool ok = false;
            const qint64 n = text.toLongLong(&ok);
            if (!ok || n <= 0)
                continue;
            row.texts.append(text);
            product *= n;
        }
        if (row.texts.isEmpty())
            continue;
        row.product = product;
        // A later row wins over an earlier one of equal product, at both ends.
        if (!smallest || row.product <= smallest->product)
            smallest = row;
        if (!largest || row.product >= largest->product)
            largest = row;
    }
    if (!smallest)
        return QString();
    const QString low = smallest->texts.join(QLatin1Char('x'));
    const QString high = largest->texts.join(QLatin1Char('x'));
    return low == high ? low : low + QStringLiteral(" to ") + high;
}

QString getSiteAndCassetteIdRange(const GrossingAreaLoadedState& form, const GrossingLoaded& grossing)
{
    return siteAndCassetteRange(form.cassetCount, grossing.specimenInfo.sequenceLabel, form.materialInfo);
}

QString getSiteAndCassetteIdRangeWindows(const QString& cassetteCount, const GrossingLoaded& grossing,
                                         const QList<CaseMaterialInfoModel>& cassettes)
{
    return siteAndCassetteRange(cassetteCount, grossing.specimenInfo.sequenceLabel, cassettes);
}

QString& grossDescriptionControllerWeb()
{
    static QString text;
    return text;
}

bool isGrossDescriptionEmpty()
{
    return grossDescriptionControllerWeb().trimmed().isEmpty();
}

} // namespace Utils
