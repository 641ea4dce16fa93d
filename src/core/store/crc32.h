#pragma once
// CRC-32 of the box frames: the IEEE 802.3 polynomial in its reflected form
// 0xEDB88320, initial value and final exclusive-or 0xFFFFFFFF, the very
// value zlib's crc32 gives.

#include <QByteArrayView>

namespace lyra::store {

quint32 crc32(QByteArrayView bytes);

} // namespace lyra::store
