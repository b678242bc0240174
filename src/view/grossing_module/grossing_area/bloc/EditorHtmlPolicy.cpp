#include "view/grossing_module/grossing_area/bloc/EditorHtmlPolicy.h"

#include <QRegularExpression>
#include <QStringList>

namespace EditorHtmlPolicy {

namespace {

// As the page's lists.
const QStringList kDropped{QStringLiteral("script"),   QStringLiteral("iframe"), QStringLiteral("frame"),
                           QStringLiteral("frameset"), QStringLiteral("object"), QStringLiteral("embed"),
                           QStringLiteral("applet"),   QStringLiteral("link"),   QStringLiteral("meta"),
                           QStringLiteral("base"),     QStringLiteral("style"),  QStringLiteral("form"),
                           QStringLiteral("template"), QStringLiteral("portal")};
const QStringList kUrlAttributes{
    QStringLiteral("href"),       QStringLiteral("src"),        QStringLiteral("action"),
    QStringLiteral("formaction"), QStringLiteral("xlink:href"), QStringLiteral("srcset"),
    QStringLiteral("poster"),     QStringLiteral("data"),       QStringLiteral("background")};
const QStringList kVoid{QStringLiteral("link"), QStringLiteral("meta"), QStringLiteral("base"),
                        QStringLiteral("embed"), QStringLiteral("frame")};

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// The attribute value as the browser reads it: character references decoded.
QString decoded(const QString& value)
{
    static const QRegularExpression reference(QStringLiteral("&(#[xX][0-9a-fA-F]+|#[0-9]+|[A-Za-z]+);?"));
    QString out;
    qsizetype at = 0;
    for (auto it = reference.globalMatch(value); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += value.mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        const QString name = m.captured(1);
        bool ok = false;
        uint code = 0;
        if (name.startsWith(QLatin1String("#x")) || name.startsWith(QLatin1String("#X")))
            code = name.mid(2).toUInt(&ok, 16);
        else if (name.startsWith(u'#'))
            code = name.mid(1).toUInt(&ok, 10);
        if (ok) {
            out += code == 0 || code > 0x10FFFF
                       ? QString(QChar(0xFFFD))
                       : QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
            continue;
        }
        const QString lower = name.toLower();
        if (lower == u"colon")
            out += u':';
        else if (lower == u"tab")
            out += u'\t';
        else if (lower == u"newline")
            out += u'\n';
        else
            out += m.captured(0);
    }
    return out + value.mid(at);
}

bool isScriptUrl(const QString& value)
{
    QString v;
    for (const QChar c : decoded(value))
        if (c.unicode() > 0x20)
            v += c.toLower();
    return v.startsWith(QLatin1String("javascript:")) || v.startsWith(QLatin1String("vbscript:")) ||
           v.startsWith(QLatin1String("data:"));
}

bool keeps(const QString& name, const QString& value)
{
    const QString n = name.toLower();
    if (n.startsWith(QLatin1String("on")) || n == u"srcdoc")
        return false;
    return !(kUrlAttributes.contains(n) && isScriptUrl(value));
}

} // namespace

QString clean(const QString& html)
{
    QString out;
    out.reserve(html.size());
    const qsizetype n = html.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = html.at(i);
        const QChar next = i + 1 < n ? html.at(i + 1) : QChar();
        if (c != u'<' || !(next.isLetter() || next == u'/' || next == u'!' || next == u'?')) {
            out += c;
            ++i;
            continue;
        }
        if (html.mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
            i = end < 0 ? n : end + 3;
            continue;
        }
        if (next == u'!' || next == u'?') {
            const qsizetype end = html.indexOf(u'>', i);
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (next == u'/') {
            // An end tag: its name alone.
            qsizetype j = i + 2;
            QString name;
            while (j < n && !isSpace(html.at(j)) && html.at(j) != u'>' && html.at(j) != u'/')
                name += html.at(j++);
            const qsizetype end = html.indexOf(u'>', j);
            i = end < 0 ? n : end + 1;
            if (!name.isEmpty() && !kDropped.contains(name.toLower()))
                out += QStringLiteral("</") + name + u'>';
            continue;
        }
        // A start tag, read as a browser tokenises it; kept as written unless an attribute goes.
        const qsizetype start = i;
        bool removed = false;
        qsizetype j = i + 1;
        QString name;
        while (j < n && !isSpace(html.at(j)) && html.at(j) != u'>' && html.at(j) != u'/')
            name += html.at(j++);
        QString tag = u'<' + name;
        bool selfClosing = false;
        while (j < n && html.at(j) != u'>') {
            if (isSpace(html.at(j))) {
                ++j;
                continue;
            }
            if (html.at(j) == u'/') {
                selfClosing = j + 1 < n && html.at(j + 1) == u'>';
                ++j;
                continue;
            }
            QString attribute;
            while (j < n && !isSpace(html.at(j)) && html.at(j) != u'>' && html.at(j) != u'/' &&
                   (html.at(j) != u'=' || attribute.isEmpty()))
                attribute += html.at(j++);
            while (j < n && isSpace(html.at(j)))
                ++j;
            QString value;
            bool hasValue = false;
            if (j < n && html.at(j) == u'=') {
                hasValue = true;
                ++j;
                while (j < n && isSpace(html.at(j)))
                    ++j;
                if (j < n && (html.at(j) == u'"' || html.at(j) == u'\'')) {
                    const QChar quote = html.at(j);
                    const qsizetype end = html.indexOf(quote, j + 1);
                    value = html.mid(j + 1, (end < 0 ? n : end) - j - 1);
                    j = end < 0 ? n : end + 1;
                } else {
                    while (j < n && !isSpace(html.at(j)) && html.at(j) != u'>')
                        value += html.at(j++);
                }
            }
            if (!keeps(attribute, value)) {
                removed = true;
                continue;
            }
            tag += u' ' + attribute;
            if (hasValue) {
                QString quoted = value;
                quoted.replace(u'"', QLatin1String("&quot;"));
                tag += QStringLiteral("=\"") + quoted + u'"';
            }
        }
        i = j < n ? j + 1 : n;
        const QString lower = name.toLower();
        if (!kDropped.contains(lower)) {
            out += removed ? tag + (selfClosing ? QStringLiteral("/>") : QStringLiteral(">"))
                           : html.mid(start, i - start);
            continue;
        }
        if (selfClosing || kVoid.contains(lower))
            continue;
        // A dropped element goes with its content, up to its end tag (or the end of the text).
        static const QString endTag = QStringLiteral("</");
        qsizetype from = i;
        for (;;) {
            const qsizetype end = html.indexOf(endTag + name, from, Qt::CaseInsensitive);
            if (end < 0) {
                i = n;
                break;
            }
            const qsizetype after = end + 2 + name.size();
            if (after >= n || isSpace(html.at(after)) || html.at(after) == u'>' || html.at(after) == u'/') {
                const qsizetype close = html.indexOf(u'>', after);
                i = close < 0 ? n : close + 1;
                break;
            }
            from = after;
        }
    }
    return out;
}

} // namespace EditorHtmlPolicy
