/*
 * Builds box-file frames. length() predicts a frame's size without encoding it. write() encodes
 * the frame into a BinaryWriter, patches the length field, then appends the checksum over
 * everything before it.
 */
#include "core/store/frame_format.h"

#include "core/store/crc32.h"

namespace lyra::store::frame {

quint32 checksum(QByteArrayView bytes)
{
    return crc32(bytes);
}

qsizetype length(const Key &key, const Value *value, const CodecTable &codecs)
{
    // A text key's size depends on its UTF-8 bytes, which are not counted here, so the length is
    // reported as unknown.
    if (!std::holds_alternative<quint32>(key))
        return -1;
    qsizetype valueBytes = 0;
    if (value) {
        if (std::holds_alternative<std::monostate>(*value)) {
            valueBytes = 1;
        } else if (std::holds_alternative<qint64>(*value)) {
            valueBytes = 9;
        } else if (const QString *text = std::get_if<QString>(value)) {
            valueBytes = 5 + utf8Length(*text);
        } else if (const RecordPtr &record = std::get<RecordPtr>(*value); !record) {
            valueBytes = 1; // written as null
        } else {
            const RecordCodec *codec = codecs.forRecord(*record);
            const qsizetype payload = codec ? codec->encodedSize(*record) : -1;
            if (payload < 0)
                return -1;
            valueBytes = 1 + payload;
        }
    }
    // Example: an integer key with a qint64 value gives 4 + 1 + 4 + 9 + 4 = 22 bytes, and a
    // deletion frame gives 13.
    return LengthSize + KeyKindSize + IntKeySize + valueBytes + ChecksumSize;
}

quint32 write(BinaryWriter &writer, const Key &key, const Value *value)
{
    const qsizetype start = writer.size();
    writer.writeUint32(0); // filled in below
    if (const quint32 *number = std::get_if<quint32>(&key)) {
        writer.writeByte(IntegerKey);
        writer.writeUint32(*number);
    } else {
        const QByteArray utf8 = std::get<QString>(key).toUtf8();
        if (utf8.size() > MaxTextKeyBytes)
            throw StoreError("A text key is longer than 255 bytes.");
        writer.writeByte(TextKey);
        writer.writeByte(quint8(utf8.size()));
        writer.writeBytes(utf8);
    }
    if (value)
        writer.writeValue(*value);
    // The length runs from the frame start through the checksum, which is not written yet.
    const qsizetype length = writer.size() - start + ChecksumSize;
    if (length > qsizetype(0xFFFFFFFFu))
        throw StoreError("A value is too large for one frame.");
    writer.patchUint32(start, quint32(length));
    // The checksum covers the patched length field too, so the patch has to come first.
    writer.writeUint32(checksum(writer.bytes().sliced(start)));
    return quint32(length);
}

} // namespace lyra::store::frame
