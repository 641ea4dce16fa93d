#include "core/models/item_record_adapter.h"

namespace lyra {

namespace {
constexpr quint8 TextType = 4;
}

void ItemRecordAdapter::writeTexts(store::BinaryWriter &writer, const Hardware::Texts &texts, int fieldCount)
{
    writer.writeByte(quint8(fieldCount));
    for (int i = 0; i < Hardware::FieldCount; ++i) {
        writer.writeByte(quint8(i));
        writer.writeText(texts.view(i));
    }
}

qsizetype ItemRecordAdapter::textsSize(const Hardware::Texts &texts)
{
    // The field count, then per field its index, type byte and byte count,
    // and the bytes: counted over the record's one text at once. A surrogate
    // pair that two fields split is two lone surrogates when they are written
    // apart, three bytes each instead of four for the pair.
    qsizetype size = 1 + 6 * Hardware::FieldCount + store::utf8Length(texts.joined());
    const QStringView all = texts.joined();
    qsizetype lastSplit = 0;
    for (int i = 0; i + 1 < Hardware::FieldCount; ++i) {
        const qsizetype at = texts.end(i);
        if (at > lastSplit && at < all.size() && all[at - 1].isHighSurrogate() && all[at].isLowSurrogate()) {
            size += 2;
            lastSplit = at;
        }
    }
    return size;
}

ItemRecordAdapter::Read ItemRecordAdapter::read(store::BinaryReader &reader, int extraIndex, const char *className)
{
    // Texts are decoded (and so checked) as they are read, into the scratch
    // buffer; the record then copies the winning ones into one QString.
    store::Utf16Scratch &scratch = store::Utf16Scratch::local();
    const qsizetype base = scratch.size();
    struct Restore {
        store::Utf16Scratch &scratch;
        qsizetype size;
        ~Restore() { scratch.truncate(size); }
    } restore{scratch, base};

    std::array<qsizetype, Hardware::FieldCount> starts{};
    std::array<qsizetype, Hardware::FieldCount> lengths;
    lengths.fill(-1);
    std::array<bool, Hardware::FieldCount> wrongType{};
    // Filled in place and returned as it is: no Value is moved through the
    // optional afterwards.
    Read result;

    const int count = reader.readByte();
    for (int i = 0; i < count; ++i) {
        const int index = reader.readByte();
        const quint8 type = reader.readByte();
        if (index < Hardware::FieldCount) {
            if (type == TextType) {
                const QByteArrayView utf8 = reader.readTextBytes();
                starts[index] = scratch.size();
                lengths[index] = scratch.appendUtf8(utf8);
                wrongType[index] = false;
            } else {
                reader.readValueOfType(type);
                wrongType[index] = true;
            }
        } else if (index == extraIndex) {
            result.extra = reader.readValueOfType(type);
        } else {
            reader.readValueOfType(type); // a field this record does not have
        }
    }

    for (int i = 0; i < Hardware::FieldCount; ++i) {
        if (wrongType[i])
            throw store::StoreError(QStringLiteral("Type error: field %1 of %2 is not a text.")
                                        .arg(i)
                                        .arg(QLatin1String(className))
                                        .toStdString());
        if (lengths[i] < 0)
            throw store::StoreError(QStringLiteral("Type error: field %1 of %2 is missing.")
                                        .arg(i)
                                        .arg(QLatin1String(className))
                                        .toStdString());
    }
    result.texts = Hardware::Texts::fromUtf16(scratch.at(0), starts, lengths);
    return result;
}

} // namespace lyra
