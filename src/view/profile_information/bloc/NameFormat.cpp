#include "view/profile_information/bloc/NameFormat.h"

#include <QStringList>

namespace {

// "~" marks a missing part so that the clean-up below can drop it with its punctuation.
const QString kMissing = QStringLiteral("~");

// The placeholders stand in for the letters while the parts go in, so that a letter inside a
// part (the "L" of "Lee") is never read as code. Parts never hold them: they become blanks.
const QString kPlaceholders = QStringLiteral("$#%&*@!?");

QString part(const QString& text)
{
    if (text.isEmpty())
        return kMissing;
    QString out = text;
    for (QChar symbol : kPlaceholders)
        out.replace(symbol, QLatin1Char(' '));
    out = out.trimmed();
    return out.isEmpty() ? kMissing : out;
}

QString cleanUp(QString text)
{
    text.replace(QStringLiteral("~."), QString());
    text.replace(QStringLiteral("~,"), QString());
    text.replace(kMissing, QString());
    text.replace(QStringLiteral(".."), QStringLiteral("."));
    text.replace(QStringLiteral(",,"), QStringLiteral(","));
    text.replace(QStringLiteral("  "), QStringLiteral(" "));
    return text.trimmed();
}

} // namespace

QString generateNameFormat(const QString& code, const NameParts& parts,
                           const std::optional<QString>& storedDisplayCode)
{
    const QString title = part(parts.title);
    const QString first = part(parts.firstName);
    const QString last = part(parts.lastName);
    const QString middle = part(parts.middleName);
    const QString qualification = part(parts.qualification);
    const QString alias = part(parts.aliasName);
    const QString firstInitial = first.left(1);
    const QString lastInitial = last.left(1);

    QString out = code;
    const QString letters = QStringLiteral("SFLMDAIT");
    for (int i = 0; i < letters.size(); ++i)
        out.replace(letters[i], kPlaceholders[i]);

    const QString values[] = {title, first, last, middle, qualification, alias, firstInitial, lastInitial};
    for (int i = 0; i < kPlaceholders.size(); ++i)
        out.replace(kPlaceholders[i], values[i]);

    out = cleanUp(out);
    if (!out.isEmpty())
        return out;
    if (storedDisplayCode && !storedDisplayCode->isEmpty())
        return *storedDisplayCode;
    return cleanUp(QStringList{title, first, last}.join(QLatin1Char(' ')));
}
