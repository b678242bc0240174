/*
 * Holds the number pads' rules as free functions without state of their own: the settings for each
 * kind of pad, the outcome of submitting a text, and the fragment pad's count, buttons and
 * messages. The numeric checks share wholeNumber, and the outcomes are built by a few small
 * helpers.
 */
#include "view/widgets/bloc/NumberPadRules.h"

#include "data/Constants.h"

namespace numpad {

namespace {

// The entire text has to be a number: "", "2.5" and a value too large for 64 bits all give
// nullopt.
std::optional<qint64> wholeNumber(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

DoneOutcome stayWith(const QString& message)
{
    return {false, false, std::nullopt, message};
}

// Differs from stayWith only in the second flag, which separates a refusal that closes the pad
// from one that keeps it open.
DoneOutcome closeWith(const QString& message)
{
    return {false, true, std::nullopt, message};
}

DoneOutcome countAtLeastOne(const QString& text, const QString& refusal)
{
    const auto value = wholeNumber(text);
    if (!value || *value < 1)
        return closeWith(refusal);
    return {true, true, std::nullopt, {}};
}

} // namespace

SingleValueKind singleValueKind(SingleNumPadType type)
{
    switch (type) {
    case SingleNumPadType::volumeNumPad:
        return {10, true, false, Constants::numPadInputFormattersWithDecimal()};
    case SingleNumPadType::coresNumPad:
        return {5, false, false, Constants::coresInputFormatters()};
    case SingleNumPadType::fragmentNumPad:
        return {2, false, true, Constants::fragementInputFormatters()};
    case SingleNumPadType::piecesNumPad:
        return {3, false, true, Constants::onlyNumberInputFormatters()};
    case SingleNumPadType::cassetteNumPad:
    case SingleNumPadType::sampleTyeNumPad:
        break;
    }
    // Cassette and sample kinds share this result, which differs from the pieces kind only in the
    // third flag.
    return {3, false, false, Constants::onlyNumberInputFormatters()};
}

DoneOutcome singleNumPadOnSubmit(SingleNumPadType type, const QString& text, std::optional<int> valueLimit)
{
    switch (type) {
    case SingleNumPadType::volumeNumPad: {
        bool ok = false;
        const double value = text.toDouble(&ok);
        // A lone point does not parse as a number, so it is tested by itself. "0.00" is refused as
        // zero, while an empty text fails to parse and is accepted.
        if (text == QLatin1String(".") || (ok && value == 0.0))
            return stayWith(QStringLiteral("Enter a valid value"));
        return {true, true, std::nullopt, {}};
    }
    case SingleNumPadType::coresNumPad: {
        if (text.isEmpty())
            return stayWith(QStringLiteral("Cores should be greater than 0."));
        const auto value = wholeNumber(text);
        if (!value)
            return {};
        if (*value < 1)
            return stayWith(QStringLiteral("Cores should be greater than 0."));
        return {true, true, text, {}};
    }
    case SingleNumPadType::sampleTyeNumPad: {
        const auto value = wholeNumber(text);
        if (!value || *value < 1)
            return {};
        // The limit itself is allowed: with a limit of 5, "5" is accepted and "6" is refused.
        if (valueLimit && *value > *valueLimit)
            return closeWith(QStringLiteral("Value can't be greater than ") + QString::number(*valueLimit));
        return {true, true, text, {}};
    }
    case SingleNumPadType::fragmentNumPad:
        // Tested before the number check, which would refuse the word.
        if (text.trimmed().compare(kMultiple, Qt::CaseInsensitive) == 0)
            return {true, true, std::nullopt, {}};
        return countAtLeastOne(text, QStringLiteral("Fragment count should be greater than 0."));
    case SingleNumPadType::piecesNumPad:
        return countAtLeastOne(text, QStringLiteral("Pieces count should be greater than 0."));
    case SingleNumPadType::cassetteNumPad:
        break;
    }
    return countAtLeastOne(text, QStringLiteral("Cassette count should be greater than 0."));
}

int fragmentTotalFrom(const std::optional<QString>& fragmentCount)
{
    const auto value = fragmentCount ? wholeNumber(*fragmentCount) : std::nullopt;
    if (!value)
        return 1;
    // Clamped before narrowing, so a huge count cannot wrap: "0" gives 1 and "25" gives 10.
    return int(std::clamp<qint64>(*value, 1, 10));
}

FragmentButtons fragmentButtons(int fragmentIndex, int fragmentTotal, bool hideFragmentNavigation)
{
    if (hideFragmentNavigation)
        return {};
    const bool last = fragmentIndex + 1 == fragmentTotal;
    // Index 2 of 3 gives true, false, true; index 9 of 10 gives true, false, false, as ten is the
    // most.
    return {fragmentIndex > 0, !last, last && fragmentTotal < 10};
}

QStringList loneDotMessages(const QStringList& lengths, const QStringList& breadths,
                            const QStringList& heights, int fragmentTotal)
{
    // The lists may be shorter than the fragment total; a missing entry is no lone point.
    const auto isLoneDot = [](const QStringList& values, int i) {
        return i < values.size() && values.at(i) == QLatin1String(".");
    };
    QStringList messages;
    // One message at most for each fragment, with length before breadth before height.
    for (int i = 0; i < fragmentTotal; ++i) {
        if (isLoneDot(lengths, i))
            messages << QStringLiteral("Enter a valid length value");
        else if (isLoneDot(breadths, i))
            messages << QStringLiteral("Enter a valid breadth value");
        else if (isLoneDot(heights, i))
            messages << QStringLiteral("Enter a valid height value");
    }
    return messages;
}

} // namespace numpad
