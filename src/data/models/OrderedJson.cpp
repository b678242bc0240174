#include "data/models/OrderedJson.h"

#include "data/models/JsonRead.h"

#include <QJsonDocument>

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
        m_scalar = value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
    }
}

OrderedJson OrderedJson::array()
{
    OrderedJson out;
    out.m_kind = Kind::Array;
    return out;
}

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

qsizetype OrderedJson::size() const
{
    return m_kind == Kind::Array ? qsizetype(m_items.size()) : qsizetype(m_members.size());
}

OrderedJson OrderedJson::at(qsizetype i) const
{
    return m_items.at(size_t(i));
}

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

void OrderedJson::write(QByteArray& out) const
{
    switch (m_kind) {
    case Kind::Scalar: {
        // QJsonDocument formats scalars exactly as it would inside a document.
        QByteArray wrapped = QJsonDocument(QJsonArray{m_scalar}).toJson(QJsonDocument::Compact);
        out += wrapped.mid(1, wrapped.size() - 2);
        return;
    }
    case Kind::Object: {
        out += '{';
        bool first = true;
        for (const auto& member : m_members) {
            if (!first)
                out += ',';
            first = false;
            OrderedJson(member.first).write(out);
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

bool OrderedJson::operator==(const OrderedJson& other) const
{
    return m_kind == other.m_kind && m_scalar == other.m_scalar && m_members == other.m_members &&
           m_items == other.m_items;
}

namespace {

class Parser {
public:
    explicit Parser(const QByteArray& text) : m_text(text) {}

    OrderedJson parseDocument()
    {
        OrderedJson value = parseValue(0);
        skipSpace();
        if (m_pos != m_text.size())
            fail();
        return value;
    }

private:
    const QByteArray& m_text;
    qsizetype m_pos = 0;
    static constexpr int kMaxDepth = 512;

    [[noreturn]] void fail() { throw JsonReadError(QStringLiteral("not valid JSON")); }

    void skipSpace()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\n' ||
                                         m_text[m_pos] == '\r' || m_text[m_pos] == '\t'))
            ++m_pos;
    }

    char peek()
    {
        skipSpace();
        if (m_pos >= m_text.size())
            fail();
        return m_text[m_pos];
    }

    QByteArray stringToken()
    {
        const qsizetype start = m_pos;
        if (m_text[m_pos] != '"')
            fail();
        ++m_pos;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c == '\\') {
                m_pos += 2;
                continue;
            }
            ++m_pos;
            if (c == '"')
                return m_text.mid(start, m_pos - start);
        }
        fail();
    }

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
                const QString key = scalar(stringToken()).toString();
                if (peek() != ':')
                    fail();
                ++m_pos;
                obj.insert(key, parseValue(depth + 1));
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
        while (m_pos < m_text.size() && !strchr(",]} \n\r\t", m_text[m_pos]))
            ++m_pos;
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
