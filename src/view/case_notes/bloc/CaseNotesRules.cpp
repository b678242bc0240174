#include "view/case_notes/bloc/CaseNotesRules.h"

#include "data/Constants.h"

namespace {

QString withoutLeadingBlanks(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    return text.mid(start);
}

} // namespace

namespace CaseNotesRules {

QString cleanNoteInput(const QString& text)
{
    return withoutLeadingBlanks(Constants::onlyLettersNumbersAndSpecialCharacters().apply(text))
        .left(kMaxNoteLength);
}

QString cleanSearchInput(const QString& text)
{
    QString oneLine = text;
    oneLine.remove(QLatin1Char('\n'));
    return withoutLeadingBlanks(Constants::onlyLettersNumbersAndSpecialCharacters().apply(oneLine));
}

QList<CaseNoteModel> matching(const QList<CaseNoteModel>& notes, const QString& searchText)
{
    const QString needle = searchText.toLower();
    QList<CaseNoteModel> out;
    for (const CaseNoteModel& note : notes)
        if (note.notes.trimmed().toLower().contains(needle) ||
            note.userName.trimmed().toLower().contains(needle))
            out.append(note);
    return out;
}

} // namespace CaseNotesRules
