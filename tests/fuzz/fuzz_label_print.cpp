// The label prints' builders: the print service's plain-text commands, the gateway's cassette and
// jar lists, and the multipart form they travel in. A built command or list carries exactly its
// fields, read back the way the receiver splits them, or it is refused; anything else traps.

#include "data/repository/LabelPrintRequests.h"
#include "data/services/SendOnce.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

// Ends the run at the first broken rule: the message goes out before the trap because nothing
// after the trap runs. The checks rely on this and carry on without a return after calling it.
void fail(const char* what)
{
    std::fprintf(stderr, "label print: %s\n", what);
    __builtin_trap();
}

// What the services treat as a separator or an end of command.
bool hasControl(const QString& text)
{
    // The line and paragraph separators, U+2028 and U+2029, have Unicode categories of their own,
    // so the control test alone would miss them.
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return true;
    return false;
}

void checkCassetteCommands(const QString& site, const QStringList& labels, bool printAll)
{
    // Repeats the ids passed to the builder below, so the two must change together. The trailing
    // space belongs to the prefix, and what is left after it is only the fields.
    const QString prefix = QStringLiteral("corva://5012 print cassette 91007 ");
    const QList<LabelPrint::Command> commands =
        LabelPrint::cassetteCommands(QStringLiteral("5012"), 91007, site, labels, printAll);
    // Three labels give three commands, or one when printing all. With no labels, printing all
    // still expects one command.
    if (commands.size() != (printAll ? 1 : labels.size()))
        fail("one cassette command per label, or one for all");
    for (qsizetype i = 0; i < commands.size(); ++i) {
        const LabelPrint::Command& command = commands.at(i);
        // Comes before the safe test, so a refused command must still name the labels it stood
        // for.
        if (printAll ? command.labels != labels : command.labels != QStringList{labels.at(i)})
            fail("a cassette command prints other labels");
        if (!command.safe)
            continue;
        if (hasControl(command.text) || !command.text.startsWith(prefix))
            fail("a sent cassette command breaks its line");
        // Site "S" and label "B1" travel as "S`B1" and split back into two fields. A backtick
        // inside either would give a third field, so such a command passes only if it is marked
        // not safe.
        const QStringList read = command.text.mid(prefix.size()).split(QLatin1Char('`'));
        if (printAll ? read != QStringList{site} : read != QStringList{site, labels.at(i)})
            fail("a sent cassette command reads back other fields");
    }
}

void checkJarCommands(const QStringList& labels, bool printAll)
{
    // No trailing space here, unlike the cassette prefix: the command for all jars ends at this
    // point, and a single label brings its own space.
    const QString prefix = QStringLiteral("corva://5012 print jar 91007");
    const QList<LabelPrint::Command> commands =
        LabelPrint::jarCommands(QStringLiteral("5012"), 91007, labels, printAll);
    if (commands.size() != (printAll ? 1 : labels.size()))
        fail("one jar command per label, or one for all");
    for (qsizetype i = 0; i < commands.size(); ++i) {
        const LabelPrint::Command& command = commands.at(i);
        if (!command.safe)
            continue;
        if (hasControl(command.text))
            fail("a sent jar command breaks its line");
        if (printAll ? command.text != prefix : command.text != prefix + QLatin1Char(' ') + labels.at(i))
            fail("a sent jar command reads back another label");
    }
}

// Sent and refused are the labels, each once, in order. A label asked twice may be sent once and
// refused once, in either order: every way of matching is tried, not only the first.
void checkPartition(const LabelPrint::GatewayList& list, const QStringList& labels)
{
    // With the totals equal, filling the sent list also means the refused list is used up, so the
    // last check needs to look at one entry only.
    if (list.sent.size() + list.refused.size() != labels.size())
        fail("a label is sent or refused that was not asked for");
    // reachable[s]: the labels so far split into the first s sent and the rest refused.
    QList<bool> reachable(list.sent.size() + 1, false);
    reachable[0] = true;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        // A fresh row for each label: marking s + 1 in the row being read would let the same label
        // be matched twice in one pass.
        QList<bool> next(reachable.size(), false);
        for (qsizetype s = 0; s < reachable.size(); ++s) {
            if (!reachable.at(s))
                continue;
            // Of the i labels already placed, s were sent, so r is the next refused position. For
            // labels X, X, Y with X, Y sent and X refused, the reachable counts go from {0} to {0,
            // 1}, then {1}, then {2}, which is the full sent list.
            const qsizetype r = i - s;
            if (s < list.sent.size() && list.sent.at(s) == labels.at(i))
                next[s + 1] = true;
            if (r >= 0 && r < list.refused.size() && list.refused.at(r) == labels.at(i))
                next[s] = true;
        }
        reachable = next;
    }
    if (!reachable.last())
        fail("a label is neither sent nor refused");
}

void checkCassetteList(const QStringList& labels, const std::optional<QStringList>& magazines, bool printAll)
{
    const LabelPrint::GatewayList list = LabelPrint::cassetteList(labels, magazines, printAll);
    checkPartition(list, labels);
    if (!list.send)
        return;
    // Handled apart because splitting an empty text gives one empty entry, not none. Empty text is
    // accepted only when printing all with no magazine ids given.
    if (list.list.isEmpty()) {
        if (!printAll || magazines)
            fail("an empty cassette list is sent for a choice of cassettes");
        return;
    }
    const QStringList entries = list.list.split(QLatin1Char(','));
    // A comma inside a label would add an entry and be caught here.
    if (entries.size() != list.sent.size())
        fail("the cassette list names another number of cassettes");
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QStringList parts = entries.at(i).split(QLatin1Char('|'));
        // "B1|M2" reads as label B1 in magazine M2, and "B1" alone is allowed too. The magazine
        // has only to be one of those given.
        if (parts.first() != list.sent.at(i) || parts.size() > 2 ||
            (parts.size() == 2 && (!magazines || !magazines->contains(parts.at(1)))))
            fail("a cassette list entry reads back another label or magazine");
    }
}

void checkJarList(const QStringList& labels, bool printAll)
{
    const LabelPrint::GatewayList list = LabelPrint::jarList(labels, printAll);
    checkPartition(list, labels);
    if (!list.send || printAll)
        return;
    // Empty text splits into one empty entry, so a list sent with no jars in it would trap here.
    if (list.list.split(QLatin1Char(',')) != list.sent)
        fail("the jar list reads back other jars");
}

// The form read back as a receiver splits it: by the boundary its content type names.
void checkForm(const LabelPrint::Fields& fields)
{
    const Network::FormBody form = Network::multipartForm(fields);
    const qsizetype at = form.contentType.indexOf("boundary=\"");
    if (at < 0 || !form.contentType.endsWith('"'))
        fail("the form names no boundary");
    // Skips the 10 characters of boundary=" and drops the closing quote.
    const QByteArray boundary = form.contentType.mid(at + 10).chopped(1);
    const QByteArray end = "--" + boundary + "--\r\n";
    if (!form.bytes.endsWith(end))
        fail("the form does not end with its boundary");
    QList<QByteArray> parts;
    // Only the closing boundary is cut off, so each part, the last included, still ends with its
    // own line break.
    QByteArray rest = form.bytes.chopped(end.size());
    const QByteArray delimiter = "--" + boundary + "\r\n";
    qsizetype from = 0;
    while (from < rest.size()) {
        if (!rest.mid(from).startsWith(delimiter))
            fail("a form part does not start with the boundary");
        from += delimiter.size();
        // A value that contained the delimiter would be cut in two here and show up as a wrong
        // count or a wrong part below.
        const qsizetype next = rest.indexOf(delimiter, from);
        parts.append(rest.mid(from, (next < 0 ? rest.size() : next) - from));
        from = next < 0 ? rest.size() : next;
    }
    if (parts.size() != fields.size())
        fail("the form holds another number of fields");
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QByteArray head =
            "Content-Disposition: form-data; name=\"" + fields.at(i).first.toUtf8() + "\"\r\n\r\n";
        if (!parts.at(i).startsWith(head) || !parts.at(i).endsWith("\r\n") ||
            parts.at(i).mid(head.size()).chopped(2) != fields.at(i).second.toUtf8())
            fail("a form field reads back another name or value");
    }
}

} // namespace

// Input: a flags byte (bit 0: print all, bit 1: magazine ids given), then the site label and the
// labels separated by NUL; a label's magazine id follows it after a 0x1F byte.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool printAll = data[0] & 1;
    const bool withMagazines = data[0] & 2;
    // Splitting gives at least one part even for no bytes, so a lone flags byte still yields an
    // empty site and no labels.
    const QList<QByteArray> parts =
        QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)).split('\0');
    const QString site = QString::fromUtf8(parts.first());
    QStringList labels;
    QStringList magazineIds;
    // Starts after the site and stops at 64 labels, which bounds the work of the matching in
    // checkPartition.
    for (qsizetype i = 1; i < parts.size() && i <= 64; ++i) {
        const QList<QByteArray> pair = parts.at(i).split('\x1f');
        labels.append(QString::fromUtf8(pair.first()));
        // Labels without an id add nothing, so this list does not run parallel to the labels:
        // "B1", then "B2" with "M2", gives the single id M2 at index 0.
        if (pair.size() > 1)
            magazineIds.append(QString::fromUtf8(pair.at(1)));
    }
    // The flag with no ids gives an empty list, which is not the same as no list:
    // checkCassetteList tells the two apart.
    const std::optional<QStringList> magazines =
        withMagazines ? std::optional<QStringList>(magazineIds) : std::nullopt;

    checkCassetteCommands(site, labels, printAll);
    checkJarCommands(labels, printAll);
    checkCassetteList(labels, magazines, printAll);
    checkJarList(labels, printAll);

    UserModel user;
    user.userId = 5012;
    user.organizationId = 1001;
    // Input text goes into the user's fields as well, so the form is tried with odd values there;
    // value() gives an empty string when there are too few labels.
    user.deploymentKey = labels.value(0);
    UserLocationModel location;
    location.userOrg = site;
    location.accountGuid = labels.value(1);
    user.locations = {location};
    const LabelPrint::GatewayList cassettes = LabelPrint::cassetteList(labels, magazines, printAll);
    // The list text goes into the form whether or not the list may be sent, since the form must
    // carry any text unchanged.
    const auto fields =
        LabelPrint::gatewayFields({QStringLiteral("91007"), magazineIds.value(0), LabelPrint::kPrintCassette,
                                   site, cassettes.list, labels.join(QLatin1Char(','))},
                                  user, LabelPrint::requestTimeNow());
    if (!fields || fields->size() != 12)
        fail("a user with a location gets the twelve fields");
    checkForm(*fields);
    return 0;
}
