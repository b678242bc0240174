#include "view/grossing_module/grossing_area/bloc/FragmentRules.h"

#include <QLocale>
#include <algorithm>

namespace FragmentRules {

int slotOf(int index, int field)
{
    if (index == 0)
        return std::array{2, 3, 5}[std::size_t(field)];
    const int k = index + 1;
    return 3 * k + 1 + field;
}

Start fromJar(const SpecimenInfoModel& jar, bool range)
{
    Start s;
    for (int i = 0; i < kMaxFragments; ++i) {
        s.lengths << jar.grossAttr(slotOf(i, 0));
        s.breadths << jar.grossAttr(slotOf(i, 1));
        s.heights << (range ? QString() : jar.grossAttr(slotOf(i, 2)));
    }
    const QString stored = jar.grossAttr(1);
    const bool usable =
        !stored.trimmed().isEmpty() && stored.compare(QStringLiteral("null"), Qt::CaseInsensitive) != 0;
    bool whole = false;
    const int n = (usable ? stored : QStringLiteral("1")).toInt(&whole);
    if (whole) {
        s.count = n;
    } else {
        s.multiple = true;
        s.multipleText = stored;
    }
    return s;
}

QString canonical(const QString& value)
{
    if (!value.contains(QLatin1Char('.')))
        return value;
    if (value == QStringLiteral("."))
        return QStringLiteral("0.0");
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok)
        return value;
    QString text = QString::number(d, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

int keepAfterMinus(const std::optional<QString>& previousCount, bool multiple, bool range)
{
    if (multiple || range)
        return 1;
    bool ok = false;
    const int n = previousCount ? previousCount->toInt(&ok) : 1;
    const int before = ok ? n : 1;
    return before - 1 > 0 ? before - 1 : 1;
}

void emptyBeyond(int count, QStringList& lengths, QStringList& breadths, QStringList& heights)
{
    for (QStringList* list : {&lengths, &breadths, &heights})
        for (qsizetype i = std::max(count, 0); i < list->size(); ++i)
            (*list)[i].clear();
}

} // namespace FragmentRules
