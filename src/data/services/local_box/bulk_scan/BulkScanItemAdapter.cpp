#include "data/services/local_box/bulk_scan/BulkScanItemAdapter.h"

#include <array>

namespace {

// The stored fields by index; a fixed array, not a hash, since a box read decodes thousands of these.
class Fields {
public:
    void set(int index, QVariant value)
    {
        // Fields a later version added are kept on disk but not read here.
        if (index >= 0 && index < BulkScanItem::kFieldCount)
            m_values[std::size_t(index)] = std::move(value);
    }

    qint64 integer(int index) const { return take(index, QMetaType::LongLong).toLongLong(); }
    QString text(int index) const { return take(index, QMetaType::QString).toString(); }
    bool flag(int index) const { return take(index, QMetaType::Bool).toBool(); }
    std::optional<QDateTime> dateTime(int index) const
    {
        const QVariant& v = m_values[std::size_t(index)];
        if (!v.isValid())
            return std::nullopt;
        if (v.typeId() != QMetaType::QDateTime)
            throw BoxError(QStringLiteral("Stored field %1 has the wrong type").arg(index));
        return v.toDateTime();
    }

private:
    const QVariant& take(int index, QMetaType::Type type) const
    {
        const QVariant& v = m_values[std::size_t(index)];
        if (!v.isValid() || v.typeId() != type)
            throw BoxError(QStringLiteral("Stored field %1 is missing or has the wrong type").arg(index));
        return v;
    }
    std::array<QVariant, BulkScanItem::kFieldCount> m_values;
};

} // namespace

BulkScanItem BulkScanItemAdapter::read(BoxReader& reader) const
{
    const int count = reader.readByte();
    Fields f;
    for (int i = 0; i < count; ++i) {
        const int index = reader.readByte();
        f.set(index, reader.read());
    }
    BulkScanItem b;
    b.caseId = f.integer(0);
    b.accessionNumber = f.text(1);
    b.pathologist = f.text(2);
    b.facilityName = f.text(3);
    b.cPTCodes = f.text(4);
    b.jarMaterialId = f.integer(5);
    b.jarSequence = f.text(6);
    b.jarSequenceLabel = f.text(7);
    b.cassetteMaterialId = f.integer(8);
    b.cassetteSequence = f.text(9);
    b.slideMaterialId = f.integer(10);
    b.slideSequence = f.text(11);
    b.slideSequenceLabel = f.text(12);
    b.blocksPerJar = f.text(13);
    b.caseProcedureId = f.integer(14);
    b.procedureName = f.text(15);
    b.isPreviousStateValidated = f.flag(16);
    b.isDigitalSlide = f.flag(17);
    b.isIsolated = f.flag(18);
    b.isSlideVerified = f.flag(19);
    b.isPriority = f.text(20);
    b.pathologistFontColor = f.text(21);
    b.pathologistBackgroundColor = f.text(22);
    b.displayLabel = f.text(23);
    b.jars = f.integer(24);
    b.slidesCount = f.integer(25);
    b.verifiedSlides = f.integer(26);
    b.isolateReason = f.text(27);
    b.createdAt = f.dateTime(28);
    b.pathUserId = f.integer(29);
    b.pathAccountId = f.integer(30);
    b.isBarCodeMisMatch = f.flag(31);
    b.isDuplicateSlide = f.flag(32);
    b.isDigitalPathEnabled = f.flag(33);
    b.overrideReason = f.text(34);
    return b;
}

void BulkScanItemAdapter::write(BoxWriter& w, const BulkScanItem& b) const
{
    int index = 0;
    const auto integer = [&](qint64 v) {
        w.writeByte(quint8(index++));
        w.writeInt(v);
    };
    const auto text = [&](const QString& v) {
        w.writeByte(quint8(index++));
        w.writeString(v);
    };
    const auto flag = [&](bool v) {
        w.writeByte(quint8(index++));
        w.writeBool(v);
    };
    w.writeByte(BulkScanItem::kFieldCount);
    integer(b.caseId);
    text(b.accessionNumber);
    text(b.pathologist);
    text(b.facilityName);
    text(b.cPTCodes);
    integer(b.jarMaterialId);
    text(b.jarSequence);
    text(b.jarSequenceLabel);
    integer(b.cassetteMaterialId);
    text(b.cassetteSequence);
    integer(b.slideMaterialId);
    text(b.slideSequence);
    text(b.slideSequenceLabel);
    text(b.blocksPerJar);
    integer(b.caseProcedureId);
    text(b.procedureName);
    flag(b.isPreviousStateValidated);
    flag(b.isDigitalSlide);
    flag(b.isIsolated);
    flag(b.isSlideVerified);
    text(b.isPriority);
    text(b.pathologistFontColor);
    text(b.pathologistBackgroundColor);
    text(b.displayLabel);
    integer(b.jars);
    integer(b.slidesCount);
    integer(b.verifiedSlides);
    text(b.isolateReason);
    w.writeByte(quint8(index++));
    w.writeDateTime(b.createdAt);
    integer(b.pathUserId);
    integer(b.pathAccountId);
    flag(b.isBarCodeMisMatch);
    flag(b.isDuplicateSlide);
    flag(b.isDigitalPathEnabled);
    text(b.overrideReason);
}
