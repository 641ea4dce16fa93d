#include "core/store/binary_io.h"

#include "core/store/codec_table.h"

#include <QtEndian>

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

namespace lyra::store {

namespace {

constexpr quint8 TypeNull = 0;
constexpr quint8 TypeInteger = 1;
constexpr quint8 TypeText = 4;
constexpr quint8 FirstRecordType = 32;
// Records nest only through hostile files; the program's own are one deep.
constexpr int MaxNesting = 32;

[[noreturn]] void notEnoughBytes()
{
    throw StoreError("Not enough bytes available.");
}

bool isContinuation(quint8 byte)
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

class NestingGuard {
public:
    explicit NestingGuard(BinaryReader &reader)
        : m_reader(reader)
    {
        if (++m_reader.m_depth > MaxNesting) {
            --m_reader.m_depth;
            throw StoreError("Records are nested too deeply.");
        }
    }
    ~NestingGuard() { --m_reader.m_depth; }

private:
    BinaryReader &m_reader;
};

// ---- reading ------------------------------------------------------------

BinaryReader::BinaryReader(QByteArrayView bytes, const CodecTable *codecs)
    : m_bytes(bytes)
    , m_codecs(codecs)
{
}

quint8 BinaryReader::readByte()
{
    if (remaining() < 1)
        notEnoughBytes();
    return quint8(m_bytes[m_pos++]);
}

quint32 BinaryReader::readUint32()
{
    if (remaining() < 4)
        notEnoughBytes();
    const quint32 value = qFromLittleEndian<quint32>(m_bytes.data() + m_pos);
    m_pos += 4;
    return value;
}

double BinaryReader::readDouble()
{
    if (remaining() < 8)
        notEnoughBytes();
    const quint64 bits = qFromLittleEndian<quint64>(m_bytes.data() + m_pos);
    m_pos += 8;
    return std::bit_cast<double>(bits);
}

QByteArrayView BinaryReader::readBytes(qsizetype count)
{
    if (count < 0 || remaining() < count)
        notEnoughBytes();
    const QByteArrayView out = m_bytes.sliced(m_pos, count);
    m_pos += count;
    return out;
}

QByteArrayView BinaryReader::readTextBytes()
{
    return readBytes(qsizetype(readUint32()));
}

Value BinaryReader::readValue()
{
    return readValueOfType(readByte());
}

Value BinaryReader::readValueOfType(quint8 type)
{
    switch (type) {
    case TypeNull:
        return std::monostate();
    case TypeInteger: {
        const double number = readDouble();
        // Converting NaN, infinities or anything beyond 64 bits is undefined.
        if (!std::isfinite(number) || number >= 9223372036854775808.0 || number < -9223372036854775808.0)
            throw StoreError("An integer value is out of range.");
        return qint64(number); // truncates toward zero
    }
    case TypeText:
        return textFromUtf8(readTextBytes());
    default:
        break;
    }
    if (type < FirstRecordType)
        throw StoreError(QStringLiteral("Unknown value type %1.").arg(type).toStdString());
    const int typeId = type - FirstRecordType;
    const RecordCodec *codec = m_codecs ? m_codecs->byTypeId(typeId) : nullptr;
    if (!codec)
        throw StoreError(QStringLiteral("No codec is registered for type id %1.").arg(typeId).toStdString());
    NestingGuard guard(*this);
    RecordPtr record = codec->read(*this);
    if (!record)
        throw StoreError(QStringLiteral("The codec of type id %1 read no record.").arg(typeId).toStdString());
    return record;
}

// ---- writing ------------------------------------------------------------

BinaryWriter::BinaryWriter(const CodecTable *codecs)
    : m_buffer(InitialCapacity, Qt::Uninitialized)
    , m_codecs(codecs)
{
}

char *BinaryWriter::reserve(qsizetype extra)
{
    const qsizetype need = m_size + extra;
    if (need > m_buffer.size())
        m_buffer.resize(qsizetype(std::bit_ceil(quint64(need) * 2)));
    return m_buffer.data() + m_size;
}

void BinaryWriter::writeByte(quint8 value)
{
    *reserve(1) = char(value);
    m_size += 1;
}

void BinaryWriter::writeUint32(quint32 value)
{
    qToLittleEndian<quint32>(value, reserve(4));
    m_size += 4;
}

void BinaryWriter::writeDouble(double value)
{
    qToLittleEndian<quint64>(std::bit_cast<quint64>(value), reserve(8));
    m_size += 8;
}

void BinaryWriter::writeBytes(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    std::memcpy(reserve(bytes.size()), bytes.data(), size_t(bytes.size()));
    m_size += bytes.size();
}

void BinaryWriter::patchUint32(qsizetype offset, quint32 value)
{
    Q_ASSERT(offset >= 0 && offset + 4 <= m_size);
    qToLittleEndian<quint32>(value, m_buffer.data() + offset);
}

void BinaryWriter::writeText(QStringView text)
{
    // Room for the worst case (three bytes per UTF-16 unit), encoded in one
    // pass; the byte count is filled in afterwards.
    char *const start = reserve(5 + 3 * text.size());
    start[0] = char(TypeText);
    auto *out = reinterpret_cast<uchar *>(start + 5);
    const char16_t *in = text.utf16();
    const char16_t *const end = in + text.size();
    while (in < end) {
        char32_t c = *in++;
        if (c < 0x80) {
            *out++ = uchar(c);
            continue;
        }
        if (c < 0x800) {
            *out++ = uchar(0xC0 | (c >> 6));
            *out++ = uchar(0x80 | (c & 0x3F));
            continue;
        }
        if (QChar::isHighSurrogate(c) && in < end && QChar::isLowSurrogate(*in)) {
            c = QChar::surrogateToUcs4(char16_t(c), *in++);
            *out++ = uchar(0xF0 | (c >> 18));
            *out++ = uchar(0x80 | ((c >> 12) & 0x3F));
            *out++ = uchar(0x80 | ((c >> 6) & 0x3F));
            *out++ = uchar(0x80 | (c & 0x3F));
            continue;
        }
        if (QChar::isSurrogate(c))
            c = 0xFFFD; // a lone surrogate has no UTF-8 form
        *out++ = uchar(0xE0 | (c >> 12));
        *out++ = uchar(0x80 | ((c >> 6) & 0x3F));
        *out++ = uchar(0x80 | (c & 0x3F));
    }
    const qsizetype bytes = reinterpret_cast<char *>(out) - (start + 5);
    if (bytes > qsizetype(0xFFFFFFFFu))
        throw StoreError("A text is too long to store.");
    qToLittleEndian<quint32>(quint32(bytes), start + 1);
    m_size += 5 + bytes;
}

void BinaryWriter::writeValue(const Value &value)
{
    if (std::holds_alternative<std::monostate>(value)) {
        writeByte(TypeNull);
    } else if (const qint64 *number = std::get_if<qint64>(&value)) {
        writeByte(TypeInteger);
        writeDouble(double(*number));
    } else if (const QString *text = std::get_if<QString>(&value)) {
        writeText(*text);
    } else {
        const RecordPtr &record = std::get<RecordPtr>(value);
        if (!record) {
            writeByte(TypeNull);
            return;
        }
        const RecordCodec *codec = m_codecs ? m_codecs->forRecord(*record) : nullptr;
        if (!codec)
            throw StoreError(std::string("No codec is registered for the record class ") + typeid(*record).name() + ".");
        writeByte(quint8(FirstRecordType + codec->typeId()));
        codec->write(*this, *record);
    }
}

// ---- UTF-8 --------------------------------------------------------------

qsizetype decodeUtf8Strict(QByteArrayView utf8, char16_t *out)
{
    const auto *p = reinterpret_cast<const quint8 *>(utf8.data());
    const auto *const end = p + utf8.size();
    char16_t *const begin = out;
    while (p < end) {
        const quint8 b = *p;
        if (b < 0x80) {
            // ASCII often comes in runs: eight bytes at a time when it does.
            if (end - p >= 8) {
                quint64 word;
                std::memcpy(&word, p, 8);
                if (!(word & 0x8080808080808080ull)) {
                    for (int i = 0; i < 8; ++i)
                        out[i] = p[i];
                    p += 8;
                    out += 8;
                    continue;
                }
            }
            *out++ = b;
            p += 1;
            continue;
        }
        const qsizetype left = end - p;
        if (b >= 0xC2 && b < 0xE0) { // two bytes: Cyrillic and the like
            if (left < 2 || !isContinuation(p[1]))
                return -1;
            *out++ = char16_t(((b & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (b >= 0xE0 && b < 0xF0) {
            if (left < 3)
                return -1;
            const quint8 low = b == 0xE0 ? 0xA0 : 0x80; // no overlong forms
            const quint8 high = b == 0xED ? 0x9F : 0xBF; // no surrogates
            if (p[1] < low || p[1] > high || !isContinuation(p[2]))
                return -1;
            *out++ = char16_t(((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        } else if (b >= 0xF0 && b < 0xF5) {
            if (left < 4)
                return -1;
            const quint8 low = b == 0xF0 ? 0x90 : 0x80;
            const quint8 high = b == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
            if (p[1] < low || p[1] > high || !isContinuation(p[2]) || !isContinuation(p[3]))
                return -1;
            const char32_t c = ((b & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            *out++ = QChar::highSurrogate(c);
            *out++ = QChar::lowSurrogate(c);
            p += 4;
        } else {
            return -1; // a stray continuation byte, an overlong lead, or beyond F4
        }
    }
    return out - begin;
}

Utf16Scratch &Utf16Scratch::local()
{
    thread_local Utf16Scratch scratch;
    return scratch;
}

char16_t *Utf16Scratch::room(qsizetype count)
{
    const qsizetype need = m_size + count;
    if (need > m_capacity) {
        const qsizetype capacity = std::max<qsizetype>(need, 2 * m_capacity);
        auto grown = std::make_unique<char16_t[]>(size_t(capacity));
        if (m_size > 0)
            std::memcpy(grown.get(), m_data.get(), size_t(m_size) * sizeof(char16_t));
        m_data = std::move(grown);
        m_capacity = capacity;
    }
    return m_data.get() + m_size;
}

qsizetype Utf16Scratch::appendUtf8(QByteArrayView utf8)
{
    const qsizetype units = decodeUtf8Strict(utf8, room(utf8.size()));
    if (units < 0)
        throw StoreError("A text is not valid UTF-8.");
    m_size += units;
    return units;
}

QString textFromUtf8(QByteArrayView utf8)
{
    Utf16Scratch &scratch = Utf16Scratch::local();
    const qsizetype start = scratch.size();
    const qsizetype units = scratch.appendUtf8(utf8);
    QString text(reinterpret_cast<const QChar *>(scratch.at(start)), units);
    scratch.truncate(start);
    return text;
}

} // namespace lyra::store
