#include "data/services/local_box/bulk_scan/BulkScanReplyReader.h"

#include "data/models/CommonResponseModel.h"
#include "data/models/JsonRead.h"

#include <QAbstractEventDispatcher>
#include <QDateTime>
#include <QJsonArray>
#include <QScopeGuard>
#include <QTimer>
#include <array>
#include <cmath>
#include <simdjson.h>
#include <string_view>
#include <unordered_map>

namespace bulkreply {

namespace {

// One parser per thread: it keeps its buffers between replies. A parse takes many times its
// reply's size, so buffers past kKeptCapacity are given back once the thread has had no reply to
// read for kIdleMs: a list of thousands of rows had kept hundreds of megabytes for the rest of the
// session, while lists read one after another still share one set of buffers. A thread without an
// event loop keeps them.
constexpr size_t kKeptCapacity = 64 * 1024;
constexpr int kIdleMs = 200;
thread_local quint64 parses = 0;

simdjson::dom::parser& threadParser()
{
    thread_local simdjson::dom::parser parser;
    return parser;
}

// Counts this read and, when its buffers are large, gives them back unless another read comes
// within kIdleMs.
void giveBackWhenIdle()
{
    const quint64 mine = ++parses;
    if (threadParser().capacity() <= kKeptCapacity || !QAbstractEventDispatcher::instance())
        return;
    QTimer::singleShot(kIdleMs, [mine] {
        if (parses == mine)
            threadParser() = simdjson::dom::parser{};
    });
}

using simdjson::dom::element;
using simdjson::dom::element_type;

enum class Kind { text, integer, flag, optText, optFlagTrue, date };

// Every key the record reads, with its rule. A key seen twice counts as its last value, as in a
// JSON document.
enum Field : int {
    caseId,
    accessionNumber,
    pathologist,
    facilityName,
    cPTCodes,
    jarMaterialId,
    jarSequence,
    jarSequenceLabel,
    cassetteMaterialId,
    cassetteSequence,
    slideMaterialId,
    slideSequence,
    slideSequenceLabel,
    blocksPerJar,
    caseProcedureId,
    procedureName,
    isPreviousStateValidated,
    isDigitalSlide,
    isIsolated,
    isSlideVerified,
    priority,
    pathologistFontColor,
    pathologistBackgroundColor,
    displayLabel,
    jars,
    slidesCount,
    verifiedSlides,
    createdAt,
    pathUserId,
    pathAccountId,
    isDigitalPathEnabled,
    overrideReason,
    fieldCount
};

struct Rule {
    std::string_view key;
    Kind kind;
};

constexpr std::array<Rule, fieldCount> kRules{{
    {"caseId", Kind::integer},
    {"accessionNumber", Kind::text},
    {"pathologist", Kind::text},
    {"facilityName", Kind::text},
    {"cPTCodes", Kind::text},
    {"jarMaterialId", Kind::integer},
    {"jarSequence", Kind::text},
    {"jarSequenceLabel", Kind::text},
    {"cassetteMaterialId", Kind::integer},
    {"cassetteSequence", Kind::text},
    {"slideMaterialId", Kind::integer},
    {"slideSequence", Kind::text},
    {"slideSequenceLabel", Kind::text},
    {"blocksPerJar", Kind::text},
    {"caseProcedureId", Kind::integer},
    {"procedureName", Kind::text},
    {"isPreviousStateValidated", Kind::flag},
    {"isDigitalSlide", Kind::flag},
    {"isIsolated", Kind::flag},
    {"isSlideVerified", Kind::flag},
    {"priority", Kind::text},
    {"pathologistFontColor", Kind::text},
    {"pathologistBackgroundColor", Kind::text},
    {"displayLabel", Kind::optText},
    {"jars", Kind::integer},
    {"slidesCount", Kind::integer},
    {"verifiedSlides", Kind::integer},
    {"createdAt", Kind::date},
    {"pathUserId", Kind::integer},
    {"pathAccountId", Kind::integer},
    {"isDigitalPathEnabled", Kind::optFlagTrue},
    {"overrideReason", Kind::optText},
}};

int fieldOf(std::string_view key)
{
    // The keys differ in length or first letters; a linear scan of 32 short keys beats hashing.
    for (int i = 0; i < fieldCount; ++i)
        if (kRules[i].key == key)
            return i;
    return -1;
}

QString textOf(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Texts repeat down a list (a case's accession number, the pathologist, the facility, the
// colours): equal texts of one reply share one string instead of one copy per row. The views point
// into the parse, so the table lives no longer than one read.
class SharedTexts {
public:
    QString of(std::string_view s)
    {
        const auto [at, added] = m_seen.try_emplace(s);
        if (added)
            at->second = textOf(s);
        return at->second;
    }

private:
    std::unordered_map<std::string_view, QString> m_seen;
};

bool isNumber(element_type t)
{
    return t == element_type::INT64 || t == element_type::UINT64 || t == element_type::DOUBLE;
}

// A JSON number taken as a double first, then held to the integer rule of the record readers.
std::optional<qint64> integerOf(const element& v)
{
    if (!isNumber(v.type()))
        return std::nullopt;
    double d = 0;
    if (v.type() == element_type::INT64)
        d = static_cast<double>(int64_t(v));
    else if (v.type() == element_type::UINT64)
        d = static_cast<double>(uint64_t(v));
    else
        d = double(v);
    if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 9007199254740992.0)
        return std::nullopt;
    return static_cast<qint64>(d);
}

std::optional<std::optional<QDateTime>> dateOf(const element& v)
{
    if (v.is_null())
        return std::optional<QDateTime>{};
    if (!v.is_string())
        return std::nullopt;
    QDateTime parsed = QDateTime::fromString(textOf(std::string_view(v)), Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    if (parsed.timeSpec() == Qt::OffsetFromUTC)
        parsed = parsed.toUTC();
    return std::optional<QDateTime>{parsed};
}

// One row; nothing when a field breaks its rule or a required one is missing.
std::optional<BulkScanItem> readRow(const element& row, SharedTexts& texts)
{
    if (!row.is_object())
        return std::nullopt;
    std::array<element, fieldCount> last{};
    std::array<bool, fieldCount> seen{};
    for (const auto field : simdjson::dom::object(row)) {
        const int i = fieldOf(field.key);
        if (i < 0)
            continue;
        last[i] = field.value;
        seen[i] = true;
    }

    BulkScanItem b;
    bool ok = true;
    const auto text = [&](Field f, QString& out) {
        if (seen[f] && last[f].is_string())
            out = texts.of(std::string_view(last[f]));
        else
            ok = false;
    };
    const auto integer = [&](Field f, qint64& out) {
        const std::optional<qint64> n = seen[f] ? integerOf(last[f]) : std::nullopt;
        if (n)
            out = *n;
        else
            ok = false;
    };
    const auto flag = [&](Field f, bool& out) {
        if (seen[f] && last[f].is_bool())
            out = bool(last[f]);
        else
            ok = false;
    };
    const auto optText = [&](Field f, QString& out) {
        if (!seen[f] || last[f].is_null())
            return;
        if (last[f].is_string())
            out = texts.of(std::string_view(last[f]));
        else
            ok = false;
    };

    integer(caseId, b.caseId);
    text(accessionNumber, b.accessionNumber);
    text(pathologist, b.pathologist);
    text(facilityName, b.facilityName);
    text(cPTCodes, b.cPTCodes);
    integer(jarMaterialId, b.jarMaterialId);
    text(jarSequence, b.jarSequence);
    text(jarSequenceLabel, b.jarSequenceLabel);
    integer(cassetteMaterialId, b.cassetteMaterialId);
    text(cassetteSequence, b.cassetteSequence);
    integer(slideMaterialId, b.slideMaterialId);
    text(slideSequence, b.slideSequence);
    text(slideSequenceLabel, b.slideSequenceLabel);
    text(blocksPerJar, b.blocksPerJar);
    integer(caseProcedureId, b.caseProcedureId);
    text(procedureName, b.procedureName);
    flag(isPreviousStateValidated, b.isPreviousStateValidated);
    flag(isDigitalSlide, b.isDigitalSlide);
    flag(isIsolated, b.isIsolated);
    flag(isSlideVerified, b.isSlideVerified);
    text(priority, b.isPriority);
    text(pathologistFontColor, b.pathologistFontColor);
    text(pathologistBackgroundColor, b.pathologistBackgroundColor);
    optText(displayLabel, b.displayLabel);
    integer(jars, b.jars);
    integer(slidesCount, b.slidesCount);
    integer(verifiedSlides, b.verifiedSlides);
    integer(pathUserId, b.pathUserId);
    integer(pathAccountId, b.pathAccountId);
    optText(overrideReason, b.overrideReason);
    if (seen[isDigitalPathEnabled] && !last[isDigitalPathEnabled].is_null()) {
        if (last[isDigitalPathEnabled].is_bool())
            b.isDigitalPathEnabled = bool(last[isDigitalPathEnabled]);
        else
            ok = false;
    }
    if (!ok)
        return std::nullopt;
    if (seen[createdAt]) {
        const auto date = dateOf(last[createdAt]);
        if (!date)
            return std::nullopt;
        b.createdAt = *date;
    }
    return b;
}

// The reply read as a JSON document, each row through the record reader: for the documents the
// byte parser refuses and a JSON document still reads (an integer past 64 bits, a number past a
// double, a lone surrogate escape, lists nested past the byte parser's depth). One such value in
// one row would otherwise cost every row of the list; this way only its row is skipped.
std::optional<Slides> readAsDocument(const QByteArray& body)
{
    CommonResponseModel reply;
    try {
        reply = CommonResponseModel::fromJson(json::parseObject(body));
    } catch (const JsonReadError&) {
        return std::nullopt;
    }
    Slides out;
    out.success = reply.isSuccess();
    if (!reply.content.isArray())
        return out;
    QList<BulkScanItem> items;
    for (const QJsonValue& row : reply.content.toArray()) {
        try {
            if (!row.isObject())
                throw JsonReadError(QStringLiteral("a row is not an object"));
            items.append(BulkScanItem::fromJson(row.toObject()));
        } catch (const JsonReadError&) {
            ++out.skipped;
        }
    }
    out.items = std::move(items);
    return out;
}

} // namespace

std::optional<Slides> read(const QByteArray& body)
{
    simdjson::dom::parser& parser = threadParser();
    const auto giveBack = qScopeGuard(&giveBackWhenIdle); // before the parse's elements: runs after them
    element doc;
    if (parser.parse(body.constData(), static_cast<size_t>(body.size())).get(doc) != simdjson::SUCCESS)
        return readAsDocument(body);
    if (!doc.is_object())
        return std::nullopt;
    const simdjson::dom::object envelope(doc);

    Slides out;
    std::optional<element> status;
    std::optional<element> content;
    for (const auto field : envelope) {
        if (field.key == "status")
            status = field.value;
        else if (field.key == "content")
            content = field.value;
    }
    if (status && status->is_string())
        out.success =
            textOf(std::string_view(*status)).compare(QLatin1String("success"), Qt::CaseInsensitive) == 0;
    if (!content || !content->is_array())
        return out;

    const simdjson::dom::array rows(*content);
    QList<BulkScanItem> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    SharedTexts texts;
    for (const element row : rows) {
        std::optional<BulkScanItem> item = readRow(row, texts);
        if (item)
            items.append(std::move(*item));
        else
            ++out.skipped;
    }
    out.items = std::move(items);
    return out;
}

} // namespace bulkreply
