#include "data/services/local_box/bulk_scan/BulkScanItemAdapter.h"

#include <array>

namespace {

using Kind = BoxReader::Kind;

// One stored field: its kind and the member it fills.
struct Field {
    Kind kind;
    qint64 BulkScanItem::*integer = nullptr;
    QString BulkScanItem::*text = nullptr;
    bool BulkScanItem::*flag = nullptr;
};

constexpr Field integer(qint64 BulkScanItem::*member)
{
    return {Kind::integer, member, nullptr, nullptr};
}
constexpr Field text(QString BulkScanItem::*member)
{
    return {Kind::text, nullptr, member, nullptr};
}
constexpr Field flag(bool BulkScanItem::*member)
{
    return {Kind::boolean, nullptr, nullptr, member};
}

// The creation time: a date-time or null.
constexpr int kCreatedAt = 28;

// The stored fields by index; reading and writing both follow this table, so they cannot drift.
constexpr std::array<Field, BulkScanItem::kFieldCount> kFields{{
    integer(&BulkScanItem::caseId),
    text(&BulkScanItem::accessionNumber),
    text(&BulkScanItem::pathologist),
    text(&BulkScanItem::facilityName),
    text(&BulkScanItem::cPTCodes),
    integer(&BulkScanItem::jarMaterialId),
    text(&BulkScanItem::jarSequence),
    text(&BulkScanItem::jarSequenceLabel),
    integer(&BulkScanItem::cassetteMaterialId),
    text(&BulkScanItem::cassetteSequence),
    integer(&BulkScanItem::slideMaterialId),
    text(&BulkScanItem::slideSequence),
    text(&BulkScanItem::slideSequenceLabel),
    text(&BulkScanItem::blocksPerJar),
    integer(&BulkScanItem::caseProcedureId),
    text(&BulkScanItem::procedureName),
    flag(&BulkScanItem::isPreviousStateValidated),
    flag(&BulkScanItem::isDigitalSlide),
    flag(&BulkScanItem::isIsolated),
    flag(&BulkScanItem::isSlideVerified),
    text(&BulkScanItem::isPriority),
    text(&BulkScanItem::pathologistFontColor),
    text(&BulkScanItem::pathologistBackgroundColor),
    text(&BulkScanItem::displayLabel),
    integer(&BulkScanItem::jars),
    integer(&BulkScanItem::slidesCount),
    integer(&BulkScanItem::verifiedSlides),
    text(&BulkScanItem::isolateReason),
    {Kind::dateTime}, // createdAt
    integer(&BulkScanItem::pathUserId),
    integer(&BulkScanItem::pathAccountId),
    flag(&BulkScanItem::isBarCodeMisMatch),
    flag(&BulkScanItem::isDuplicateSlide),
    flag(&BulkScanItem::isDigitalPathEnabled),
    text(&BulkScanItem::overrideReason),
}};
static_assert(BulkScanItem::kFieldCount <= 64, "one bit per field");

} // namespace

// Straight from the bytes into the record, with no value boxed on the way: a box read decodes
// thousands of these. A field may appear more than once; its last copy counts.
BulkScanItem BulkScanItemAdapter::read(BoxReader& reader) const
{
    const int count = reader.readByte();
    BulkScanItem b;
    quint64 read = 0;          // fields whose last copy had their own kind
    bool createdAtBad = false; // the creation time may be absent or null, not of another kind
    for (int i = 0; i < count; ++i) {
        const int index = reader.readByte();
        const Kind kind = reader.readKind();
        // Fields a later version added are kept on disk but not read here.
        if (index >= BulkScanItem::kFieldCount) {
            reader.skip(kind);
            continue;
        }
        if (index == kCreatedAt) {
            createdAtBad = false;
            if (kind == Kind::dateTime)
                b.createdAt = reader.readDateTime();
            else if (kind == Kind::null)
                b.createdAt.reset();
            else {
                reader.skip(kind);
                createdAtBad = true;
            }
            continue;
        }
        const Field& field = kFields[std::size_t(index)];
        const quint64 bit = quint64(1) << index;
        if (kind != field.kind) {
            reader.skip(kind);
            read &= ~bit;
            continue;
        }
        if (kind == Kind::text)
            b.*field.text = reader.readText();
        else if (kind == Kind::integer)
            b.*field.integer = reader.readInteger();
        else
            b.*field.flag = reader.readBoolean();
        read |= bit;
    }
    for (int index = 0; index < BulkScanItem::kFieldCount; ++index) {
        if (index == kCreatedAt) {
            if (createdAtBad)
                throw BoxError(QStringLiteral("Stored field %1 has the wrong type").arg(index));
        } else if (!(read & (quint64(1) << index))) {
            throw BoxError(QStringLiteral("Stored field %1 is missing or has the wrong type").arg(index));
        }
    }
    return b;
}

void BulkScanItemAdapter::write(BoxWriter& w, const BulkScanItem& b) const
{
    w.writeByte(BulkScanItem::kFieldCount);
    for (int index = 0; index < BulkScanItem::kFieldCount; ++index) {
        const Field& field = kFields[std::size_t(index)];
        w.writeByte(quint8(index));
        switch (field.kind) {
        case Kind::integer:
            w.writeInt(b.*field.integer);
            break;
        case Kind::text:
            w.writeString(b.*field.text);
            break;
        case Kind::boolean:
            w.writeBool(b.*field.flag);
            break;
        case Kind::dateTime:
        case Kind::null:
            w.writeDateTime(b.createdAt);
            break;
        }
    }
}
