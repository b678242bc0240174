#include "KeyOrder.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace fake::keyorder {

namespace {

// Walks text that QJsonDocument has already accepted, so only well-formed JSON reaches it.
class Scanner {
public:
    explicit Scanner(const QByteArray& text) : m_text(text) {}

    char peek()
    {
        skipSpace();
        return m_pos < m_text.size() ? m_text.at(m_pos) : '\0';
    }
    void take() { ++m_pos; }

    // A string token, decoded (escapes included) by QJsonDocument from its own text.
    QString string()
    {
        skipSpace();
        const qsizetype start = m_pos;
        ++m_pos; // opening quote
        while (m_pos < m_text.size() && m_text.at(m_pos) != '"')
            m_pos += m_text.at(m_pos) == '\\' ? 2 : 1;
        ++m_pos; // closing quote
        const QByteArray token = m_text.mid(start, m_pos - start);
        return QJsonDocument::fromJson("[" + token + "]").array().at(0).toString();
    }

    // The member names of the object that starts here; the scanner ends after it.
    QStringList objectMembers()
    {
        QStringList keys;
        take(); // {
        if (peek() == '}') {
            take();
            return keys;
        }
        while (true) {
            keys.append(string());
            peek();
            take(); // :
            skipValue();
            const char next = peek();
            take(); // , or }
            if (next == '}')
                return keys;
        }
    }

    void skipValue()
    {
        const char c = peek();
        if (c == '"') {
            string();
        } else if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            take();
            if (peek() == close) {
                take();
                return;
            }
            while (true) {
                if (c == '{') {
                    string();
                    peek();
                    take(); // :
                }
                skipValue();
                const char next = peek();
                take(); // , or the closing bracket
                if (next == close)
                    return;
            }
        } else {
            // A number, true, false or null runs to the next delimiter.
            while (m_pos < m_text.size() && !QByteArrayView(",]} \t\r\n").contains(m_text.at(m_pos)))
                ++m_pos;
        }
    }

private:
    void skipSpace()
    {
        while (m_pos < m_text.size() && QByteArrayView(" \t\r\n").contains(m_text.at(m_pos)))
            ++m_pos;
    }

    const QByteArray& m_text;
    qsizetype m_pos = 0;
};

bool isJson(const QByteArray& text)
{
    QJsonParseError error;
    QJsonDocument::fromJson(text, &error);
    return error.error == QJsonParseError::NoError;
}

} // namespace

std::optional<QStringList> objectKeys(const QByteArray& text)
{
    if (!isJson(text))
        return std::nullopt;
    Scanner scanner(text);
    if (scanner.peek() != '{')
        return std::nullopt;
    return scanner.objectMembers();
}

namespace {

// The list that starts here: per item, its member names in order (nothing for a non-object).
QList<std::optional<QStringList>> listItems(Scanner& scanner)
{
    QList<std::optional<QStringList>> items;
    scanner.take(); // [
    if (scanner.peek() == ']') {
        scanner.take();
        return items;
    }
    while (true) {
        if (scanner.peek() == '{') {
            items.append(scanner.objectMembers());
        } else {
            scanner.skipValue();
            items.append(std::nullopt);
        }
        const char next = scanner.peek();
        scanner.take();
        if (next == ']')
            return items;
    }
}

} // namespace

std::optional<QList<std::optional<QStringList>>> itemKeys(const QByteArray& text)
{
    if (!isJson(text))
        return std::nullopt;
    Scanner scanner(text);
    if (scanner.peek() != '[')
        return std::nullopt;
    return listItems(scanner);
}

std::optional<QList<std::optional<QStringList>>> memberItemKeys(const QByteArray& text, const QString& member)
{
    if (!isJson(text))
        return std::nullopt;
    Scanner scanner(text);
    if (scanner.peek() != '{')
        return std::nullopt;
    scanner.take(); // {
    if (scanner.peek() == '}')
        return std::nullopt;
    while (true) {
        const QString name = scanner.string();
        scanner.peek();
        scanner.take(); // :
        if (name == member)
            return scanner.peek() == '[' ? std::optional(listItems(scanner)) : std::nullopt;
        scanner.skipValue();
        const char next = scanner.peek();
        scanner.take(); // , or }
        if (next == '}')
            return std::nullopt;
    }
}

} // namespace fake::keyorder
