#pragma once
// The box file: a plain sequence of frames, no header, no trailer, all
// integers little-endian. See docs/box-format.md for a worked example.
//
//   offset  size     field
//   0       4        frame length L (uint32), counting every byte of the frame
//   4       1        key kind: 0 = integer key, 1 = text key
//   5       4        integer key (uint32)            -- or, for a text key:
//   5       1 + n    n (byte), then n bytes of UTF-8
//   ...     rest     value: type byte + payload; absent in a deletion frame
//   L - 4   4        CRC-32 (zlib) over bytes 0 .. L - 5

#include "core/store/binary_io.h"
#include "core/store/codec_table.h"
#include "core/store/value.h"

namespace lyra::store::frame {

constexpr qsizetype LengthSize = 4;   // frame length L
constexpr qsizetype KeyKindSize = 1;  // key kind byte
constexpr qsizetype IntKeySize = 4;   // uint32 integer key
constexpr qsizetype ChecksumSize = 4; // CRC-32
constexpr quint32 MinLength = 8;      // below this a length field is impossible
constexpr quint32 IntDeletionLength = 13;
constexpr quint8 IntegerKey = 0;
constexpr quint8 TextKey = 1;
constexpr qsizetype MaxTextKeyBytes = 255;

// Appends one frame; `value` null makes a deletion frame. Returns the frame
// length. Throws StoreError for a value without codec or a frame too long.
quint32 write(BinaryWriter &writer, const Key &key, const Value *value);

// The length write() would give the frame, or -1 when it cannot be told
// beforehand (a text key, a record whose codec does not say, no codec).
qsizetype length(const Key &key, const Value *value, const CodecTable &codecs);

quint32 checksum(QByteArrayView bytes);

} // namespace lyra::store::frame
