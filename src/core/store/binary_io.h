#pragma once
// Little-endian reading and writing of the values of a box frame.
//
// Value encoding: one type byte, then its payload.
//   0  null      (no payload)
//   1  integer   (8 bytes: IEEE-754 double, little-endian; read back truncated toward zero)
//   4  text      (4 bytes: UTF-8 byte count n, then n bytes of UTF-8)
//   32 + id      record written by the codec with type id `id` (0 to 223)

#include "core/store/value.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <memory>

namespace lyra::store {

class CodecTable;

// Reads from a borrowed byte range; never copies it.
class BinaryReader {
public:
    // `codecs` may be null when no record values are expected.
    BinaryReader(QByteArrayView bytes, const CodecTable *codecs = nullptr);

    qsizetype position() const { return m_pos; }
    qsizetype remaining() const { return m_bytes.size() - m_pos; }
    bool atEnd() const { return m_pos >= m_bytes.size(); }

    // Each throws StoreError("Not enough bytes available.") when the range ends early.
    quint8 readByte();
    quint32 readUint32();
    double readDouble();
    QByteArrayView readBytes(qsizetype count);
    Value readValue();
    // The rest of a value whose type byte was read already.
    Value readValueOfType(quint8 type);
    // A text payload (after its type byte 4): the raw UTF-8 bytes, not yet checked.
    QByteArrayView readTextBytes();

private:
    friend class NestingGuard;
    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
    const CodecTable *m_codecs;
    int m_depth = 0; // nested records; bounded so hostile files cannot exhaust the stack
};

// Appends to its own buffer. The buffer starts at 4096 bytes; when too small
// it grows to the smallest power of two at least twice the size needed.
// Or, for an encoder that knows the exact size beforehand, appends to a
// region the caller owns and never grows: writing past its end throws.
class BinaryWriter {
public:
    explicit BinaryWriter(const CodecTable *codecs = nullptr);
    BinaryWriter(char *region, qsizetype capacity, const CodecTable *codecs);
    BinaryWriter(const BinaryWriter &) = delete;
    BinaryWriter &operator=(const BinaryWriter &) = delete;

    void writeByte(quint8 value);
    void writeUint32(quint32 value);
    void writeDouble(double value);
    void writeBytes(QByteArrayView bytes);
    // Writes type byte 4, the byte count and the UTF-8 bytes of `text`.
    void writeText(QStringView text);
    // Throws StoreError when the value is a record whose class has no codec.
    void writeValue(const Value &value);

    // Overwrites 4 bytes at `offset` (for length and checksum fields).
    void patchUint32(qsizetype offset, quint32 value);

    qsizetype size() const { return m_size; }
    qsizetype capacity() const { return m_capacity; }
    const char *data() const { return m_data; }
    QByteArrayView bytes() const { return QByteArrayView(m_data, m_size); }

    static constexpr qsizetype InitialCapacity = 4096;

private:
    char *reserve(qsizetype extra);

    QByteArray m_buffer; // the own buffer; unused with a caller's region
    char *m_data;
    qsizetype m_capacity;
    qsizetype m_size = 0;
    bool m_fixed;
    const CodecTable *m_codecs;
};

// Bytes of the UTF-8 form BinaryWriter::writeText gives `text` (a lone
// surrogate becomes U+FFFD, three bytes).
qsizetype utf8Length(QStringView text);

// Decodes strictly valid UTF-8 (no overlong forms, no surrogates, nothing
// above U+10FFFF, no cut sequence) in one pass. `out` has room for
// utf8.size() units. Returns the units written, or -1 for invalid bytes.
qsizetype decodeUtf8Strict(QByteArrayView utf8, char16_t *out);

// Throws StoreError for invalid UTF-8.
QString textFromUtf8(QByteArrayView utf8);

// A per-thread UTF-16 buffer that texts are decoded into before they are
// copied, once, into their final QString of exact size. Used as a stack:
// a reader notes size(), appends, and truncates back when done, so nested
// reads cannot disturb an outer one.
class Utf16Scratch {
public:
    static Utf16Scratch &local();

    qsizetype size() const { return m_size; }
    const char16_t *at(qsizetype position) const { return m_data.get() + position; }
    // Decodes and appends; returns the units added. Throws StoreError for invalid UTF-8.
    qsizetype appendUtf8(QByteArrayView utf8);
    void truncate(qsizetype size) { m_size = size; }

private:
    char16_t *room(qsizetype count);

    std::unique_ptr<char16_t[]> m_data;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};

} // namespace lyra::store
