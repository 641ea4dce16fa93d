#pragma once
// Decodes the frames of a box file held in memory: the live entries in key
// order, the counters, and where a damaged tail begins. Pure: no file work,
// safe on a worker thread with its own codec table copy.

#include "core/store/codec_table.h"
#include "core/store/file_index.h"
#include "core/store/value.h"

#include <QByteArrayView>

#include <vector>

namespace lyra::store {

struct LoadedEntry {
    Key key;
    Value value;
    FrameRef ref;
};

struct LoadResult {
    std::vector<LoadedEntry> entries; // live entries, sorted by key
    quint64 deleted = 0;              // replaced or removed entries
    qint64 autoIncrement = -1;        // highest integer key inserted
    qint64 frames = 0;                // complete frames read
    qint64 validBytes = 0;            // end of the last complete frame
    qint64 totalBytes = 0;
    QString stopReason;               // why loading stopped early; empty when it did not
};

class BoxLoader {
public:
    // Throws StoreError naming the offset when a frame with a right checksum
    // cannot be decoded.
    static LoadResult load(QByteArrayView data, const CodecTable &codecs);
};

} // namespace lyra::store
