#include "view/microtomy_module/bloc/StainsRules.h"

#include <algorithm>

namespace stainsrules {

namespace {

QString squeezed(const QString& text)
{
    QString out = text.toLower();
    out.remove(QLatin1Char(' '));
    return out;
}

bool holdsAll(const QStringList& selection)
{
    return std::any_of(selection.cbegin(), selection.cend(),
                       [](const QString& e) { return e.compare(kAll, Qt::CaseInsensitive) == 0; });
}

void collapse(QStringList& selection, qint64 cassetteCount)
{
    if (cassetteCount > 0 && selection.size() == cassetteCount)
        selection = QStringList{kAll};
}

QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

QList<AdditionalTestModel> filterAdditionalStains(const QList<AdditionalTestModel>& catalogue,
                                                  const QString& text)
{
    if (text.isEmpty())
        return catalogue;
    const QString key = squeezed(text.trimmed());
    QList<AdditionalTestModel> shown;
    for (const AdditionalTestModel& test : catalogue) {
        if (squeezed(test.testName).contains(key)) {
            shown.append(test);
            continue;
        }
        AdditionalTestModel narrowed;
        narrowed.testName = test.testName;
        narrowed.testID = test.testID;
        for (const Procedure& procedure : test.procedures)
            if (squeezed(procedure.procedureName).contains(key))
                narrowed.procedures.append(procedure);
        if (!narrowed.procedures.isEmpty())
            shown.append(narrowed);
    }
    return shown;
}

bool isChosen(const std::optional<Chosen>& chosen, const Procedure& row)
{
    if (!chosen || chosen->index < 0 || chosen->index >= chosen->test.procedures.size())
        return false;
    return chosen->test.procedures.at(chosen->index).procedureID == row.procedureID &&
           chosen->test.testID == row.testID;
}

QString cassetteNames(const QString& cassetteNumber, const QString& siteLabel)
{
    if (cassetteNumber.trimmed().isEmpty() || cassetteNumber.compare(kAll, Qt::CaseInsensitive) == 0)
        return cassetteNumber.toUpper();
    QList<qint64> numbers;
    QStringList others;
    for (const QString& entry : cassetteNumber.split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 n = entry.trimmed().toLongLong(&ok);
        if (ok)
            numbers.append(n);
        else if (!entry.trimmed().isEmpty())
            others.append(entry.trimmed()); // not a number: shown as it is, after the numbers
    }
    std::sort(numbers.begin(), numbers.end());
    QStringList names;
    for (qint64 n : numbers)
        names.append(siteLabel + QString::number(n));
    names += others;
    return names.join(QLatin1Char(',')).toUpper();
}

QStringList cassetteNumbers(qint64 cassetteCount)
{
    QStringList out;
    for (qint64 i = 1; i <= cassetteCount; ++i)
        out.append(QString::number(i));
    return out;
}

QStringList splitCassettes(const QString& cassetteNumber)
{
    return cassetteNumber.toLower().split(QLatin1Char(','));
}

QStringList selectionOf(const QString& cassetteNumber)
{
    QStringList out = splitCassettes(cassetteNumber);
    out.removeAll(QString());
    return out;
}

void tapAll(QStringList& selection)
{
    selection = holdsAll(selection) ? QStringList{} : QStringList{kAll};
}

void checkAll(QStringList& selection, bool ticked)
{
    selection = ticked ? QStringList{kAll} : QStringList{};
}

void changeCassette(QStringList& selection, const QString& number, bool ticked, qint64 cassetteCount)
{
    if (holdsAll(selection))
        selection.clear();
    if (ticked) {
        if (!selection.contains(number))
            selection.append(number);
    } else {
        selection.removeAll(number);
    }
    collapse(selection, cassetteCount);
}

void tapCassetteName(QStringList& selection, const QString& number, qint64 cassetteCount)
{
    const bool shownTicked = !holdsAll(selection) && selection.contains(number);
    changeCassette(selection, number, !shownTicked, cassetteCount);
}

bool dialogSaveShown(QStringList& selection, QStringList atOpening)
{
    std::sort(selection.begin(), selection.end());
    atOpening.removeAll(QString());
    std::sort(atOpening.begin(), atOpening.end());
    return !selection.isEmpty() && selection != atOpening;
}

bool dialogAsks(const StainsModel& stain, const QStringList& atOpening, const QStringList& selection,
                const QStringList& siteCassettes)
{
    QStringList previous = atOpening;
    previous.removeAll(QString());
    if (stain.isPopupOverride || previous.isEmpty() || holdsAll(selection))
        return false;
    const QStringList had = holdsAll(previous) ? siteCassettes : previous;
    return std::any_of(had.cbegin(), had.cend(), [&](const QString& c) { return !selection.contains(c); });
}

bool editAllTicked(qint64 cassetteCount, const QString& cassetteNumber)
{
    return cassetteCount == 1 || cassetteNumber.toLower().contains(kAll);
}

bool editCassetteTicked(qint64 cassetteCount, const QStringList& selection, const QString& number)
{
    return cassetteCount != 1 && selection.contains(number);
}

bool editSaveAsks(const QString& oldCassettes, const QString& newCassettes, qint64 cassetteCount)
{
    const QStringList before = sorted(splitCassettes(oldCassettes));
    const QStringList after = sorted(splitCassettes(newCassettes));
    const bool removed =
        std::any_of(before.cbegin(), before.cend(), [&](const QString& c) { return !after.contains(c); });
    return removed && !after.contains(kAll) && after.size() != cassetteCount;
}

bool NewStains::containsSelectedStain(const std::optional<QList<StainsModel>>& saved,
                                      const Procedure& procedure) const
{
    auto same = [&](const StainsModel& s) {
        return s.procedureId == procedure.procedureID && s.testId == procedure.testID;
    };
    const QList<StainsModel> stored = saved.value_or(QList<StainsModel>{});
    return std::any_of(stored.cbegin(), stored.cend(), same) ||
           std::any_of(m_stains.cbegin(), m_stains.cend(), same);
}

StainsModel NewStains::createStainFromProcedure(const MicrotomyCassetteInfoModel& cassette,
                                                const AdditionalTestModel& test, int index)
{
    const Procedure procedure = test.procedures.value(index);
    StainsModel stain;
    stain.caseId = cassette.caseId;
    stain.sequence = cassette.cassetteSequence;
    stain.procedureId = procedure.procedureID;
    stain.caseProcedureId = 0;
    stain.procedureName = procedure.procedureName;
    stain.procedureDisplayName = procedure.procedureDisplayName;
    stain.cptCode = procedure.cPTCodes;
    stain.testId = procedure.testID;
    stain.testName = procedure.testName.isEmpty() ? test.testName : procedure.testName;
    stain.status = QString();
    stain.isDefault = false;
    stain.cassetteNumber = kAll.toUpper();
    stain.isPopupOverride = true;
    stain.isFishTest = procedure.isFishTest;
    // The state holder tells new stains apart by slNo: never reuse one, even of a removed stain.
    stain.slNo = m_highestSlNo + 1;
    return stain;
}

void NewStains::append(const StainsModel& stain)
{
    m_stains.append(stain);
    m_highestSlNo = std::max(m_highestSlNo, stain.slNo);
}

void NewStains::setCassettes(int index, const QString& cassetteNumber)
{
    if (index >= 0 && index < m_stains.size())
        m_stains[index] = m_stains.at(index).copyWith({.cassetteNumber = cassetteNumber});
}

SaveStainsEvent saveStainsEvent(bool isEdit, const QList<StainsModel>& stains,
                                const MicrotomyCassetteInfoModel& jar, std::optional<QString> workStationId,
                                qint64 userId)
{
    SaveStainsEvent event;
    event.isEdit = isEdit;
    event.stains = stains;
    event.workStationId = std::move(workStationId);
    event.caseId = jar.caseId;
    event.userId = userId;
    event.labAccountId = jar.labAccountId;
    event.labOrgId = jar.labOrgId;
    event.siteDisplayName = jar.siteDisplayName;
    event.caseType = jar.caseType;
    event.caseStatus = jar.caseStatus;
    event.accessionNumber = jar.accessionNumber;
    event.cassetteMaterialId = jar.cassetteMaterialId;
    return event;
}

} // namespace stainsrules
