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

ItemRecordAdapter::ReadFields ItemRecordAdapter::readFields(store::BinaryReader &reader, int extraIndex)
{
    ReadFields fields;
    fields.lengths.fill(-1);
    const int count = reader.readByte();
    for (int i = 0; i < count; ++i) {
        const int index = reader.readByte();
        const quint8 type = reader.readByte();
        if (index < Hardware::FieldCount) {
            if (type == TextType) {
                const QByteArrayView utf8 = reader.readTextBytes();
                const qsizetype length = store::utf8ToUtf16Length(utf8);
                if (length < 0)
                    throw store::StoreError("A text is not valid UTF-8.");
                fields.utf8[index] = utf8;
                fields.lengths[index] = length;
                fields.wrongType[index] = false;
            } else {
                reader.readValueOfType(type);
                fields.wrongType[index] = true;
            }
        } else if (index == extraIndex) {
            fields.extra = reader.readValueOfType(type);
        } else {
            reader.readValueOfType(type); // a field this record does not have
        }
    }
    return fields;
}

Hardware::Texts ItemRecordAdapter::texts(const ReadFields &fields, const char *className)
{
    for (int i = 0; i < Hardware::FieldCount; ++i) {
        if (fields.wrongType[i])
            throw store::StoreError(QStringLiteral("Type error: field %1 of %2 is not a text.")
                                        .arg(i)
                                        .arg(QLatin1String(className))
                                        .toStdString());
        if (fields.lengths[i] < 0)
            throw store::StoreError(QStringLiteral("Type error: field %1 of %2 is missing.")
                                        .arg(i)
                                        .arg(QLatin1String(className))
                                        .toStdString());
    }
    return Hardware::Texts::fromUtf8(fields.utf8, fields.lengths);
}

} // namespace lyra
