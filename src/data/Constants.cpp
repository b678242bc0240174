/*
 * Cleans the text of input fields and supplies fixed lists and messages. Each formatter is built
 * once, as a function-local static, from small functions that return closures; apply runs these
 * steps in turn and then cuts to the length limit. Unwanted characters are dropped without any
 * report, so a caller sees only the cleaned text. The message builders share one helper that puts
 * a label in curly quotes.
 */
#include "data/Constants.h"

#include <QRegularExpression>

QString InputFormatters::apply(const QString& text) const
{
    QString out = text;
    for (const auto& step : steps)
        out = step(out);
    // The limit comes last, so characters the steps remove do not use it up: with a limit of 3,
    // "a1b2c3" filtered to digits keeps all of "123". It counts UTF-16 code units.
    if (maxLength >= 0 && out.size() > maxLength)
        out.truncate(maxLength);
    return out;
}

namespace {

using Step = std::function<QString(const QString&)>;

Step removeLineBreaks()
{
    return [](const QString& s) {
        QString out = s;
        out.remove(QLatin1Char('\n'));
        out.remove(QLatin1Char('\r'));
        return out;
    };
}

Step keepChars(std::function<bool(QChar)> allowed)
{
    return [allowed](const QString& s) {
        QString out;
        out.reserve(s.size());
        for (QChar c : s)
            if (allowed(c))
                out.append(c);
        return out;
    };
}

Step keepMatching(const char* charClass)
{
    // Compiled once, when the formatter is built. It is tested against one character at a time, so
    // it must be a class that matches a single character.
    const QRegularExpression re(QString::fromLatin1(charClass));
    return keepChars([re](QChar c) { return re.match(QString(c)).hasMatch(); });
}

bool between(QChar c, ushort low, ushort high)
{
    return c.unicode() >= low && c.unicode() <= high;
}

} // namespace

namespace Constants {

const InputFormatters& onlyLettersNumbersAndSpecialCharacters()
{
    // The range runs from space to "}", so "~" (0x7E) and tabs are dropped, while the line feed is
    // let through.
    static const InputFormatters f{
        {keepChars([](QChar c) { return between(c, 0x20, 0x7D) || c.unicode() == 0x0A; })}};
    return f;
}

const InputFormatters& accessionNumberInputFormatters()
{
    // Starting at 0x21 instead of 0x20 drops spaces as well.
    static const InputFormatters f{
        {removeLineBreaks(), keepChars([](QChar c) { return between(c, 0x21, 0x7D); })}};
    return f;
}

const InputFormatters& loginInputFormatters()
{
    static const InputFormatters f{{removeLineBreaks(), keepMatching("[A-Za-z0-9_@.]")}};
    return f;
}

const InputFormatters& dimensionsInputFormatters()
{
    static const InputFormatters f{{keepMatching("[0-9.]")}, 10};
    return f;
}

const InputFormatters& prostateLengthFormatter()
{
    // Characters are judged one by one and the shape of the number is not checked: "1.2,3" stays
    // as typed.
    static const InputFormatters f{{removeLineBreaks(), keepMatching("[0-9.,]")}, 255};
    return f;
}

const InputFormatters& numPadInputFormattersWithDecimal()
{
    // The pattern can match nothing, so it always matches: "12.3.4" gives "12.3", ".5" stays, and
    // "a12" becomes empty because the match starts at the first character. The limit of 10
    // includes the point.
    static const QRegularExpression leading(QStringLiteral("^\\d*\\.?\\d*"));
    static const InputFormatters f{{removeLineBreaks(),
                                    [](const QString& s) {
                                        // Only ASCII digits count; \d alone would accept other scripts.
                                        QString kept = leading.match(s).captured(0);
                                        qsizetype n = 0;
                                        while (n < kept.size() &&
                                               (kept[n] == QLatin1Char('.') || between(kept[n], '0', '9')))
                                            ++n;
                                        return kept.left(n);
                                    }},
                                   10};
    return f;
}

const InputFormatters& onlyNumberInputFormatters()
{
    static const InputFormatters f{{keepMatching("[0-9]")}, 3};
    return f;
}

const InputFormatters& coresInputFormatters()
{
    static const InputFormatters f{{keepMatching("[0-9]")}, 5};
    return f;
}

const InputFormatters& fragementInputFormatters()
{
    static const InputFormatters f{{keepMatching("[0-9]")}, 2};
    return f;
}

const QStringList& supportedImagesTypes()
{
    // Suffixes are lower-case and without the dot, so a file's suffix must be brought to that form
    // before a case-sensitive lookup.
    static const QStringList types{QStringLiteral("gif"), QStringLiteral("tif"),  QStringLiteral("tiff"),
                                   QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("bmp"),
                                   QStringLiteral("png"), QStringLiteral("heic"), QStringLiteral("heif")};
    return types;
}

} // namespace Constants

namespace TextConstants {

namespace {
QString quoted(const char* before, const QString& label, const char* after)
{
    // Plain concatenation keeps a percent sign in the label literal. The texts before and after
    // must bring their own spaces next to the quotes.
    return QString::fromUtf8(before) + QChar(0x201C) + label + QChar(0x201D) + QString::fromUtf8(after);
}
} // namespace

QString outOfOfficeOnly(const QString& label)
{
    return quoted("Selected pathologist is currently out of office. To continue, click ", label,
                  " or select another available pathologist.");
}

QString licensureOnly(const QString& label)
{
    return quoted(
        "Selected pathologist is not licensed for the ordering facility's state. To continue, click ", label,
        " or select another available pathologist");
}

QString licensureAndOutOfOffice(const QString& label)
{
    return quoted(
        "Selected pathologist is not licensed for the ordering facility's state and is currently out "
        "of office. To continue, click ",
        label, " or select another available pathologist.");
}

QString thresholdOnly(const QString& label)
{
    return quoted("Selected pathologist has reached their threshold limit. To continue, click ", label,
                  " or select another available pathologist");
}

} // namespace TextConstants
