#include "core/store/frame_format.h"

#include <zlib.h>

namespace lyra::store::frame {

quint32 checksum(QByteArrayView bytes)
{
    return quint32(crc32_z(0L, reinterpret_cast<const Bytef *>(bytes.data()), size_t(bytes.size())));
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
    const qsizetype length = writer.size() - start + ChecksumSize;
    if (length > qsizetype(0xFFFFFFFFu))
        throw StoreError("A value is too large for one frame.");
    writer.patchUint32(start, quint32(length));
    writer.writeUint32(checksum(writer.bytes().sliced(start)));
    return quint32(length);
}

} // namespace lyra::store::frame
