#include "core/store/box_loader.h"

#include "core/store/binary_io.h"
#include "core/store/frame_format.h"

#include <QtEndian>

#include <algorithm>

namespace lyra::store {

namespace {

struct Item {
    Key key;
    Value value;
    FrameRef ref;
    bool deletion = false;
};

Key readKey(BinaryReader &reader)
{
    const quint8 kind = reader.readByte();
    if (kind == frame::IntegerKey)
        return reader.readUint32();
    if (kind == frame::TextKey)
        return textFromUtf8(reader.readBytes(reader.readByte()));
    throw StoreError(QStringLiteral("Unknown key kind %1.").arg(kind).toStdString());
}

} // namespace

LoadResult BoxLoader::load(QByteArrayView data, const CodecTable &codecs)
{
    LoadResult result;
    result.totalBytes = data.size();
    std::vector<Item> items;
    qsizetype pos = 0;
    while (pos < data.size()) {
        const qsizetype left = data.size() - pos;
        if (left < frame::LengthSize) {
            result.stopReason = QStringLiteral("incomplete length field");
            break;
        }
        const quint32 length = qFromLittleEndian<quint32>(data.data() + pos);
        if (length < frame::MinLength) {
            result.stopReason = QStringLiteral("impossible frame length %1").arg(length);
            break;
        }
        if (qsizetype(length) > left) {
            result.stopReason = QStringLiteral("frame of %1 bytes cut short at %2").arg(length).arg(left);
            break;
        }
        const QByteArrayView frameBytes = data.sliced(pos, length);
        const quint32 stored = qFromLittleEndian<quint32>(frameBytes.data() + length - frame::ChecksumSize);
        // After a mismatch the length itself may be the damaged part, so
        // nothing after this point can be trusted.
        if (frame::checksum(frameBytes.first(length - frame::ChecksumSize)) != stored) {
            result.stopReason = QStringLiteral("checksum mismatch");
            break;
        }
        Item item;
        item.ref = FrameRef{quint64(pos), length};
        try {
            BinaryReader reader(frameBytes.sliced(frame::LengthSize, length - frame::LengthSize - frame::ChecksumSize),
                                &codecs);
            item.key = readKey(reader);
            item.deletion = reader.atEnd();
            if (!item.deletion)
                item.value = reader.readValue(); // bytes after the value are skipped
        } catch (const StoreError &error) {
            throw StoreError(QStringLiteral("The frame at offset %1 cannot be decoded: %2")
                                 .arg(pos)
                                 .arg(QString::fromUtf8(error.what()))
                                 .toStdString());
        }
        items.push_back(std::move(item));
        pos += length;
        ++result.frames;
    }
    result.validBytes = pos;

    // Group the frames by key, keeping file order within a key, then replay
    // each key's frames: the last one decides, earlier ones count as deleted.
    const auto byKey = [](const Item &a, const Item &b) { return a.key < b.key; };
    if (!std::is_sorted(items.begin(), items.end(), byKey))
        std::stable_sort(items.begin(), items.end(), byKey);
    result.entries.reserve(items.size());
    for (size_t i = 0; i < items.size();) {
        size_t end = i + 1;
        while (end < items.size() && items[end].key == items[i].key)
            ++end;
        Item *live = nullptr;
        for (size_t j = i; j < end; ++j) {
            Item &item = items[j];
            if (live)
                ++result.deleted;
            if (item.deletion) {
                live = nullptr;
                continue;
            }
            live = &item;
            if (const quint32 *number = std::get_if<quint32>(&item.key))
                result.autoIncrement = std::max<qint64>(result.autoIncrement, *number);
        }
        if (live)
            result.entries.push_back(LoadedEntry{std::move(live->key), std::move(live->value), live->ref});
        i = end;
    }
    return result;
}

} // namespace lyra::store
