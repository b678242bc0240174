// A download's saved name from an attachment name and id as the server sends them, and a note's
// link as an author wrote it. A saved name is one safe path component within the file system's
// limit; a link is opened only by an allowed scheme, and logged by its scheme and host alone.

#include "utils/Console.h"
#include "utils/FileUtils.h"
#include "view/case_notes/bloc/NoteLinks.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

void fail(const char* what)
{
    std::fprintf(stderr, "names and links: %s\n", what);
    __builtin_trap();
}

void checkName(const QString& name)
{
    static const QString refused = QStringLiteral("/\\<>:\"|?*");
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.startsWith(u'.'))
        fail("a saved name is empty or hidden");
    if (name.toUtf8().size() > Utils::kMaxFileNameBytes)
        fail("a saved name is longer than a file system takes");
    for (const QChar c : name)
        if (refused.contains(c) || c.category() == QChar::Other_Control ||
            c.category() == QChar::Other_Format)
            fail("a saved name holds a separator or a control character");
}

void checkLink(const QString& link)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (NoteLinks::isAllowedScheme(url)) {
        const QString scheme = url.scheme().toLower();
        if (scheme != u"http" && scheme != u"https" && scheme != u"mailto" && scheme != u"tel" &&
            scheme != u"sms")
            fail("a link of another scheme would open");
    }
    const QString logged = Console::schemeAndHost(url);
    const qsizetype hostAt = logged.indexOf(QLatin1String("://"));
    const QString host = hostAt < 0 ? QString() : logged.mid(hostAt + 3);
    for (const QChar c : logged)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            fail("a logged link breaks the console line");
    if (host.contains(u'/') || host.contains(u'?') || host.contains(u'#') || host.contains(u'@'))
        fail("a logged link shows more than its host");
}

} // namespace

// Input: the attachment name, then its id; the link is the whole input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = bytes.indexOf('\0');
    const QString name = QString::fromUtf8(split < 0 ? bytes : bytes.left(split));
    const QString id = split < 0 ? QStringLiteral("812") : QString::fromUtf8(bytes.mid(split + 1));
    const QString saved = Utils::downloadFileName(name, id);
    checkName(saved);
    (void)Utils::isOpenableDownload(saved);
    checkLink(QString::fromUtf8(bytes));
    return 0;
}
