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

QString allowedNoteText(const QString& text)
{
    return withoutLeadingBlanks(Constants::onlyLettersNumbersAndSpecialCharacters().apply(text));
}

} // namespace

namespace CaseNotesRules {

QString cleanNoteInput(const QString& text)
{
    return allowedNoteText(text).left(kMaxNoteLength);
}

Utils::EditedText keptNoteEdit(const QString& before, const QString& after, qsizetype cursor)
{
    return Utils::limitedEdit(before, allowedNoteText(after), allowedNoteText(after.left(cursor)).size(),
                              kMaxNoteLength);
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
