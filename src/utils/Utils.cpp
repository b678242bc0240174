/*
 * Gives the program its current screen and a few text helpers. navigatorKey() returns the screen
 * registered last or, while that is null, a silent one that shows nothing and answers at once, so
 * callers need no null check. The text helpers depend on their arguments alone, and limitedEdit()
 * relies on leftWhole() to shorten the inserted text without splitting a surrogate pair.
 */
#include "utils/Utils.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

class SilentScreen final : public ScreenInterface {
public:
    void showSnackBar(const SnackBarRequest&) override {}
    QCoro::Task<SnackBarClosedReason> showSnackBarAndWait(SnackBarRequest) override
    {
        co_return SnackBarClosedReason::timeout;
    }
    // Without a value is() is false for every button, so a question counts as not confirmed.
    QCoro::Task<PopupAnswer> showPopup(PopupRequest) override { co_return PopupAnswer{}; }
    bool isPopupOpen() const override { return m_popupOpen; }
    void setPopupOpen(bool open) override { m_popupOpen = open; }
    void showLoader() override {}
    void closeLoader() override {}
    bool isLoaderVisible() const override { return false; }
    void showLinearIndicator(const QString&) override {}
    void closeLinearIndicator() override {}
    void showSessionCountdown(SessionCountdown&) override {}
    void showNoInternetSheet() override {}
    void closeNoInternetSheet() override {}
    void playSound(const QString&) override {}
    void navigate(const RouteRequest&) override {}
    QString currentRoute() const override { return {}; }

private:
    bool m_popupOpen = false;
};

// Not owned: a registered screen must be replaced or reset to null through setNavigatorKey()
// before it is destroyed.
ScreenInterface* g_screen = nullptr;

} // namespace

namespace Utils {

ScreenInterface& navigatorKey()
{
    static SilentScreen silent;
    return g_screen ? *g_screen : silent;
}

void setNavigatorKey(ScreenInterface* screen)
{
    g_screen = screen;
}

bool isHTML(const QString& text)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    return tag.match(text).hasMatch();
}

// Counts like spreadsheet columns, from 1: for 28, 27 % 26 = 1 gives B and n becomes 1, which puts
// A in front, so AB. Zero and below give an empty text.
QString letters(qint64 position)
{
    QString out;
    for (qint64 n = position; n > 0; n = (n - 1) / 26)
        out.prepend(QChar(u'A' + char16_t((n - 1) % 26)));
    return out;
}

// With the accession number S-12 and the delimiter /, the label S-123 is refused, while S-12 and
// S-12/4 match. A label that holds the number further in matches whatever follows it.
bool holdsAccession(const QString& label, const QString& accessionNumber, const QString& delimiter)
{
    if (accessionNumber.isEmpty() || !label.contains(accessionNumber, Qt::CaseInsensitive))
        return false;
    if (delimiter.isEmpty() || !label.startsWith(accessionNumber, Qt::CaseInsensitive))
        return true;
    // The number goes on past the open case's: another case's number, unless the delimiter follows.
    return label.size() == accessionNumber.size() || label.mid(accessionNumber.size()).startsWith(delimiter);
}

QString leftWhole(const QString& text, qsizetype size)
{
    if (size >= text.size())
        return text;
    qsizetype end = std::max<qsizetype>(size, 0);
    if (end > 0 && text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate())
        --end;
    return text.left(end);
}

// With limit 5, abcd edited to abXYcd with the cursor at 4 has the tail cd and the head ab. That
// leaves room for 5 - 2 - 2 = 1, so the result is abXcd with the cursor at 3.
EditedText limitedEdit(const QString& before, const QString& after, qsizetype cursor, qsizetype limit)
{
    // A text over the limit still passes when it did not grow, so an overlong value can be
    // shortened.
    if (after.size() <= limit || after.size() <= before.size())
        return {after, cursor};
    // The edit replaced one stretch of `before`: what follows the cursor is the unchanged end,
    // what the two texts share at their start the unchanged beginning.
    const qsizetype shortest = std::min(before.size(), after.size());
    qsizetype tail = 0;
    while (tail < shortest && tail < after.size() - cursor &&
           before.at(before.size() - 1 - tail) == after.at(after.size() - 1 - tail))
        ++tail;
    qsizetype head = 0;
    while (head < shortest - tail && before.at(head) == after.at(head))
        ++head;
    // A character's two halves stay on one side of the cut.
    if (head > 0 && after.at(head - 1).isHighSurrogate())
        --head;
    if (tail > 0 && after.at(after.size() - tail).isLowSurrogate())
        --tail;
    // The room is negative when `before` was already over the limit; leftWhole() then returns an
    // empty text and the edit is dropped.
    const QString fits = leftWhole(after.mid(head, after.size() - head - tail), limit - head - tail);
    if (fits.isEmpty())
        return {before, head};
    return {before.left(head) + fits + before.right(tail), head + fits.size()};
}

} // namespace Utils
