/*
 * Holds a JSON tree whose object members keep their insertion order, which QJsonObject does not,
 * and turns it into bytes and back. Each node has a kind that decides whether its scalar, members
 * or items are used. Writing recurses through the tree into one shared buffer, and Qt formats only
 * the scalars that the quick paths do not cover. Parsing walks the structure itself to keep the
 * order of the keys, and leaves the decoding of strings, numbers and literals to QJsonDocument.
 */
#include "data/models/OrderedJson.h"

#include "data/models/JsonRead.h"

#include <QJsonDocument>

// Copies a Qt value recursively. A QJsonObject hands out its keys sorted, so the order of the
// original text is already lost here; use parse when it matters.
OrderedJson::OrderedJson(const QJsonValue& value)
{
    if (value.isObject()) {
        m_kind = Kind::Object;
        const QJsonObject obj = value.toObject();
        for (auto it = obj.begin(); it != obj.end(); ++it)
            m_members.emplace_back(it.key(), OrderedJson(it.value()));
    } else if (value.isArray()) {
        m_kind = Kind::Array;
        for (const QJsonValue& item : value.toArray())
            m_items.emplace_back(item);
    } else {
        m_kind = Kind::Scalar;
        // JSON has no undefined, so it is stored as null and the two can no longer be told apart.
        m_scalar = value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
    }
}

OrderedJson OrderedJson::array()
{
    OrderedJson out;
    out.m_kind = Kind::Array;
    return out;
}

// Replaces the value of an existing key in its old position, otherwise adds the key at the end.
// Inserting a, b and then a again leaves a first, with the new value. The node's kind is not
// changed.
OrderedJson& OrderedJson::insert(const QString& key, const OrderedJson& value)
{
    for (auto& member : m_members) {
        if (member.first == key) {
            member.second = value;
            return *this;
        }
    }
    m_members.emplace_back(key, value);
    return *this;
}

bool OrderedJson::contains(const QString& key) const
{
    for (const auto& member : m_members)
        if (member.first == key)
            return true;
    return false;
}

// A missing key gives a null scalar, the same as a key that holds null; call contains to tell them
// apart.
OrderedJson OrderedJson::value(const QString& key) const
{
    for (const auto& member : m_members)
        if (member.first == key)
            return member.second;
    return OrderedJson(QJsonValue(QJsonValue::Undefined));
}

void OrderedJson::remove(const QString& key)
{
    std::erase_if(m_members, [&](const auto& member) { return member.first == key; });
}

QStringList OrderedJson::keys() const
{
    QStringList out;
    for (const auto& member : m_members)
        out.append(member.first);
    return out;
}

OrderedJson& OrderedJson::append(const OrderedJson& value)
{
    m_items.push_back(value);
    return *this;
}

// Counts items for an array and members for the other kinds.
qsizetype OrderedJson::size() const
{
    return m_kind == Kind::Array ? qsizetype(m_items.size()) : qsizetype(m_members.size());
}

// Looks at array items only; the members of an object are reached by key.
OrderedJson OrderedJson::at(qsizetype i) const
{
    return m_items.at(size_t(i));
}

// The insertion order is lost in the QJsonObject built here, so bytes that must keep it have to
// come from toBytes.
QJsonValue OrderedJson::toJsonValue() const
{
    switch (m_kind) {
    case Kind::Scalar:
        return m_scalar;
    case Kind::Object: {
        QJsonObject obj;
        for (const auto& member : m_members)
            obj.insert(member.first, member.second.toJsonValue());
        return obj;
    }
    case Kind::Array: {
        QJsonArray arr;
        for (const auto& item : m_items)
            arr.append(item.toJsonValue());
        return arr;
    }
    }
    return {};
}

namespace {

// A text with nothing JSON escapes and nothing beyond ASCII: QJsonDocument writes it as it is.
bool writePlainText(QByteArray& out, QStringView text)
{
    // The whole text is checked before anything is appended, so a refusal leaves the buffer
    // untouched for the fallback.
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e || c == u'"' || c == u'\\')
            return false;
    // Every character is now known to take one byte, so the final size is the length plus two
    // quotes: "ab" adds 4 bytes.
    const qsizetype start = out.size();
    out.resize(start + text.size() + 2);
    // The pointer is taken after the resize, which may move the buffer.
    char* to = out.data() + start;
    *to++ = '"';
    for (const QChar c : text)
        *to++ = char(c.unicode());
    *to = '"';
    return true;
}

// The common scalars written straight, byte for byte as QJsonDocument writes them (a request body
// has thousands); the rest, doubles and texts to escape, through QJsonDocument itself.
void writeScalar(QByteArray& out, const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        out += "null";
        return;
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        return;
    case QJsonValue::String:
        if (writePlainText(out, value.toString()))
            return;
        break;
    case QJsonValue::Double: {
        // Held as an integer (not a double that happens to be whole, which may print as 1e+16).
        const QVariant number = value.toVariant();
        if (number.typeId() == QMetaType::LongLong) {
            out += QByteArray::number(number.toLongLong());
            return;
        }
        break;
    }
    default:
        break;
    }
    // The value is wrapped in an array because a QJsonDocument holds an array or an object at its
    // top. Cutting off the first and last byte leaves the scalar: "[1.5]" becomes "1.5".
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    out += wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

void OrderedJson::write(QByteArray& out) const
{
    switch (m_kind) {
    case Kind::Scalar:
        writeScalar(out, m_scalar);
        return;
    case Kind::Object: {
        out += '{';
        bool first = true;
        for (const auto& member : m_members) {
            if (!first)
                out += ',';
            first = false;
            // A key that needs escaping takes the same fallback as a string value.
            if (!writePlainText(out, member.first))
                writeScalar(out, QJsonValue(member.first));
            out += ':';
            member.second.write(out);
        }
        out += '}';
        return;
    }
    case Kind::Array: {
        out += '[';
        bool first = true;
        for (const auto& item : m_items) {
            if (!first)
                out += ',';
            first = false;
            item.write(out);
        }
        out += ']';
        return;
    }
    }
}

QByteArray OrderedJson::toBytes() const
{
    QByteArray out;
    write(out);
    return out;
}

// Member order counts: {"a":1,"b":2} and {"b":2,"a":1} are unequal.
bool OrderedJson::operator==(const OrderedJson& other) const
{
    return m_kind == other.m_kind && m_scalar == other.m_scalar && m_members == other.m_members &&
           m_items == other.m_items;
}

namespace {

// Recursive descent over the bytes, with m_pos as the only moving state. Any error throws
// JsonReadError, so no partial tree is returned. The text is held by reference and must outlive
// the parser.
class Parser {
public:
    explicit Parser(const QByteArray& text) : m_text(text) {}

    OrderedJson parseDocument()
    {
        OrderedJson value = parseValue(0);
        skipSpace();
        // Anything but white space after the first value is an error, so "1 2" is refused.
        if (m_pos != m_text.size())
            fail();
        return value;
    }

private:
    const QByteArray& m_text;
    qsizetype m_pos = 0;
    // Bounds the recursion so that deeply nested input cannot exhaust the stack. A value inside
    // 512 containers is accepted, one inside 513 is not.
    static constexpr int kMaxDepth = 512;

    [[noreturn]] void fail() { throw JsonReadError(QStringLiteral("not valid JSON")); }

    void skipSpace()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\n' ||
                                         m_text[m_pos] == '\r' || m_text[m_pos] == '\t'))
            ++m_pos;
    }

    // Skips white space and returns the next byte without consuming it. It fails at the end of the
    // text, so callers may then index m_pos directly.
    char peek()
    {
        skipSpace();
        if (m_pos >= m_text.size())
            fail();
        return m_text[m_pos];
    }

    // Returns the raw token with its quotes and escapes, for scalar to decode.
    QByteArray stringToken()
    {
        const qsizetype start = m_pos;
        if (m_text[m_pos] != '"')
            fail();
        ++m_pos;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c == '\\') {
                // The escaped byte is skipped too, so \" does not end the string. If this steps
                // past the end, the loop stops and the token fails as unterminated.
                m_pos += 2;
                continue;
            }
            ++m_pos;
            if (c == '"')
                return m_text.mid(start, m_pos - start);
        }
        fail();
    }

    // Lets Qt validate and decode one token by parsing it as the only element of an array.
    QJsonValue scalar(const QByteArray& token)
    {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson("[" + token + "]", &error);
        if (error.error != QJsonParseError::NoError || doc.array().size() != 1)
            fail();
        return doc.array().first();
    }

    OrderedJson parseValue(int depth)
    {
        if (depth > kMaxDepth)
            fail();
        const char c = peek();
        if (c == '{') {
            ++m_pos;
            OrderedJson obj = OrderedJson::object();
            if (peek() == '}') {
                ++m_pos;
                return obj;
            }
            while (true) {
                if (peek() != '"')
                    fail();
                // Keys are compared after decoding, so an escaped and a plain spelling of one key
                // are duplicates. The later value wins but keeps the earlier position.
                const QString key = scalar(stringToken()).toString();
                if (peek() != ':')
                    fail();
                ++m_pos;
                obj.insert(key, parseValue(depth + 1));
                // A comma must be followed by another key: in {"a":1,} the loop comes back to '}'
                // where it needs a quote, and fails.
                const char next = peek();
                ++m_pos;
                if (next == '}')
                    return obj;
                if (next != ',')
                    fail();
            }
        }
        if (c == '[') {
            ++m_pos;
            OrderedJson arr = OrderedJson::array();
            if (peek() == ']') {
                ++m_pos;
                return arr;
            }
            while (true) {
                arr.append(parseValue(depth + 1));
                const char next = peek();
                ++m_pos;
                if (next == ']')
                    return arr;
                if (next != ',')
                    fail();
            }
        }
        if (c == '"')
            return OrderedJson(scalar(stringToken()));
        const qsizetype start = m_pos;
        // strchr also matches the terminating zero of its list, so a zero byte ends the token as
        // well.
        while (m_pos < m_text.size() && !strchr(",]} \n\r\t", m_text[m_pos]))
            ++m_pos;
        // An empty token means a delimiter stood where a value was due, as after the comma in
        // "[1,]".
        if (m_pos == start)
            fail();
        return OrderedJson(scalar(m_text.mid(start, m_pos - start)));
    }
};

} // namespace

OrderedJson OrderedJson::parse(const QByteArray& text)
{
    return Parser(text).parseDocument();
}
