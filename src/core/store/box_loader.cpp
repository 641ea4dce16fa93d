#include "core/store/box_loader.h"

#include "core/store/binary_io.h"
#include "core/store/frame_format.h"

#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <numeric>
#include <thread>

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

namespace {

// Frames of one slice of the file, checked and decoded by one thread.
struct Slice {
    size_t begin = 0;
    size_t end = 0;
    std::vector<Item> items;
    size_t stopAt = SIZE_MAX;  // first frame whose checksum is wrong
    size_t errorAt = SIZE_MAX; // first frame that cannot be decoded
    QString error;
};

// Below this many frames one thread does it all.
constexpr size_t FramesPerThread = 8192;
constexpr unsigned MaxThreads = 8;

void checkAndDecode(QByteArrayView data, const std::vector<FrameRef> &frames, const CodecTable &codecs, Slice &slice)
{
    slice.items.reserve(slice.end - slice.begin);
    for (size_t i = slice.begin; i < slice.end; ++i) {
        const FrameRef &ref = frames[i];
        const QByteArrayView frameBytes = data.sliced(qsizetype(ref.offset), ref.length);
        const quint32 stored = qFromLittleEndian<quint32>(frameBytes.data() + ref.length - frame::ChecksumSize);
        // After a mismatch the length itself may be the damaged part, so
        // nothing from this frame on can be trusted.
        if (frame::checksum(frameBytes.first(ref.length - frame::ChecksumSize)) != stored) {
            slice.stopAt = i;
            return;
        }
        Item item;
        item.ref = ref;
        try {
            BinaryReader reader(
                frameBytes.sliced(frame::LengthSize, ref.length - frame::LengthSize - frame::ChecksumSize), &codecs);
            item.key = readKey(reader);
            item.deletion = reader.atEnd();
            if (!item.deletion)
                item.value = reader.readValue(); // bytes after the value are skipped
        } catch (const StoreError &error) {
            slice.errorAt = i;
            slice.error = QString::fromUtf8(error.what());
            return;
        }
        slice.items.push_back(std::move(item));
    }
}

} // namespace

LoadResult BoxLoader::load(QByteArrayView data, const CodecTable &codecs)
{
    LoadResult result;
    result.totalBytes = data.size();

    // Where the frames are, by their length fields alone (cheap, sequential).
    std::vector<FrameRef> frames;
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
        frames.push_back(FrameRef{quint64(pos), length});
        pos += length;
    }
    result.validBytes = pos;

    // Checksums and decoding, the costly part, in slices on several threads.
    const unsigned threads = unsigned(std::clamp<size_t>(frames.size() / FramesPerThread, 1,
                                                         std::min(MaxThreads, std::max(1u, std::thread::hardware_concurrency()))));
    std::vector<Slice> slices(threads);
    for (unsigned t = 0; t < threads; ++t) {
        slices[t].begin = frames.size() * t / threads;
        slices[t].end = frames.size() * (t + 1) / threads;
    }
    {
        std::vector<std::thread> helpers;
        for (unsigned t = 1; t < threads; ++t)
            helpers.emplace_back(checkAndDecode, data, std::cref(frames), std::cref(codecs), std::ref(slices[t]));
        checkAndDecode(data, frames, codecs, slices[0]);
        for (std::thread &helper : helpers)
            helper.join();
    }

    // In file order, up to the first bad frame: a damaged frame ends the
    // load; an undecodable one before any damage fails it.
    std::vector<Item> items;
    items.reserve(frames.size());
    for (Slice &slice : slices) {
        for (Item &item : slice.items)
            items.push_back(std::move(item));
        slice.items = {};
        if (slice.errorAt != SIZE_MAX) {
            throw StoreError(QStringLiteral("The frame at offset %1 cannot be decoded: %2")
                                 .arg(frames[slice.errorAt].offset)
                                 .arg(slice.error)
                                 .toStdString());
        }
        if (slice.stopAt != SIZE_MAX) {
            result.validBytes = qint64(frames[slice.stopAt].offset);
            result.stopReason = QStringLiteral("checksum mismatch");
            break;
        }
    }
    result.frames = qint64(items.size());

    // Group the frames by key, keeping file order within a key, then replay
    // each key's frames: the last one decides, earlier ones count as deleted.
    // The order is sorted, not the items, which stay where they are.
    std::vector<size_t> order(items.size());
    std::iota(order.begin(), order.end(), size_t(0));
    const auto byKey = [&items](size_t a, size_t b) { return items[a].key < items[b].key; };
    if (!std::is_sorted(order.begin(), order.end(), byKey))
        std::stable_sort(order.begin(), order.end(), byKey);
    result.entries.reserve(items.size());
    for (size_t i = 0; i < order.size();) {
        size_t end = i + 1;
        while (end < order.size() && items[order[end]].key == items[order[i]].key)
            ++end;
        Item *live = nullptr;
        for (size_t j = i; j < end; ++j) {
            Item &item = items[order[j]];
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
