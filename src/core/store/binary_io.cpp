#include "core/store/binary_io.h"

#include "core/store/codec_table.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__GNUC__)
#include <tmmintrin.h> // SSSE3, used only where the processor has it
#endif
#endif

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

// ---- UTF-16 to UTF-8 ---------------------------------------------------

namespace {

// One character at `in` (a surrogate pair as one), appended at `out`.
inline void encodeOne(const char16_t *&in, const char16_t *end, uchar *&out)
{
    char32_t c = *in++;
    if (c < 0x80) {
        *out++ = uchar(c);
        return;
    }
    if (c < 0x800) {
        *out++ = uchar(0xC0 | (c >> 6));
        *out++ = uchar(0x80 | (c & 0x3F));
        return;
    }
    if (QChar::isHighSurrogate(c) && in < end && QChar::isLowSurrogate(*in)) {
        c = QChar::surrogateToUcs4(char16_t(c), *in++);
        *out++ = uchar(0xF0 | (c >> 18));
        *out++ = uchar(0x80 | ((c >> 12) & 0x3F));
        *out++ = uchar(0x80 | ((c >> 6) & 0x3F));
        *out++ = uchar(0x80 | (c & 0x3F));
        return;
    }
    if (QChar::isSurrogate(c))
        c = 0xFFFD; // a lone surrogate has no UTF-8 form
    *out++ = uchar(0xE0 | (c >> 12));
    *out++ = uchar(0x80 | ((c >> 6) & 0x3F));
    *out++ = uchar(0x80 | (c & 0x3F));
}

// Encodes [in, end) at `out`; blocks may store up to 16 bytes at a time, so
// they run only while that much room is left before `limit`. Returns the end
// of what was written.
using EncodeUtf8 = uchar *(*)(const char16_t *in, const char16_t *end, uchar *out, const uchar *limit);

uchar *encodeUtf8Plain(const char16_t *in, const char16_t *end, uchar *out, const uchar *limit)
{
    while (in < end) {
#if defined(__SSE2__)
        // Eight ASCII units at a time.
        while (end - in >= 8 && limit - out >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xFF80))), _mm_setzero_si128()))
                != 0xFFFF)
                break;
            _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(v, v));
            in += 8;
            out += 8;
        }
#endif
        const char16_t *const stop = std::min(end, in + 8);
        while (in < stop)
            encodeOne(in, end, out);
    }
    return out;
}

#if defined(__SSE2__) && defined(__GNUC__)
#define LYRA_STORE_SSSE3 1
// For four 16-bit lanes of which those in a 4-bit mask hold a two-byte
// character and the others an ASCII one: the byte shuffle that packs their
// bytes (lanes 0 to 3 in the first table, 4 to 7 in the second), and how many
// bytes that makes.
struct PackLanes {
    alignas(16) std::array<std::array<quint8, 16>, 32> shuffle{};
    std::array<quint8, 16> count{};
    constexpr PackLanes()
    {
        for (unsigned half = 0; half < 2; ++half) {
            for (unsigned mask = 0; mask < 16; ++mask) {
                std::array<quint8, 16> &s = shuffle[half * 16 + mask];
                int n = 0;
                for (unsigned lane = 0; lane < 4; ++lane) {
                    const quint8 first = quint8(8 * half + 2 * lane);
                    s[size_t(n++)] = first;
                    if (mask & (1u << lane))
                        s[size_t(n++)] = quint8(first + 1);
                }
                count[mask] = quint8(n);
                for (; n < 16; ++n)
                    s[size_t(n)] = 0x80; // a zero byte
            }
        }
    }
};
constexpr PackLanes packLanes;

// Eight units at a time where all are below U+0800, as Cyrillic and ASCII
// are: each lane in its two-byte form, or as itself where it is ASCII, then
// packed by byte shuffles (SSSE3, checked at run time).
__attribute__((target("ssse3"))) uchar *encodeUtf8Ssse3(const char16_t *in, const char16_t *end, uchar *out,
                                                        const uchar *limit)
{
    const __m128i zero = _mm_setzero_si128();
    while (in < end) {
        while (in < end && limit - out >= 16) {
            // The last few units of a text are copied into a block padded
            // with zeros (ASCII, one byte each, dropped afterwards).
            const qsizetype count = std::min<qsizetype>(8, end - in);
            __m128i v;
            if (count == 8) {
                v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
            } else {
                alignas(16) char16_t padded[8] = {};
                std::memcpy(padded, in, size_t(count) * sizeof(char16_t));
                v = _mm_load_si128(reinterpret_cast<const __m128i *>(padded));
            }
            const __m128i below800 = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xF800))), zero);
            if (_mm_movemask_epi8(below800) != 0xFFFF)
                break;
            const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xFF80))), zero);
            const unsigned twoByte = ~unsigned(_mm_movemask_epi8(_mm_packs_epi16(ascii, zero))) & 0xFF;
            if (twoByte == 0) {
                _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(v, v));
                in += count;
                out += count;
                continue;
            }
            const __m128i first = _mm_or_si128(_mm_srli_epi16(v, 6), _mm_set1_epi16(0xC0));
            const __m128i second = _mm_or_si128(_mm_and_si128(v, _mm_set1_epi16(0x3F)), _mm_set1_epi16(0x80));
            const __m128i two = _mm_or_si128(first, _mm_slli_epi16(second, 8));
            const __m128i lanes = _mm_or_si128(_mm_and_si128(ascii, v), _mm_andnot_si128(ascii, two));
            const unsigned low = twoByte & 0xF;
            const unsigned high = twoByte >> 4;
            const auto table = [](unsigned index) {
                return _mm_load_si128(reinterpret_cast<const __m128i *>(packLanes.shuffle[index].data()));
            };
            _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_shuffle_epi8(lanes, table(low)));
            out += packLanes.count[low];
            _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_shuffle_epi8(lanes, table(16 + high)));
            out += packLanes.count[high] - (8 - count);
            in += count;
        }
        // The rest of a short text, or a block with wider characters.
        const char16_t *const stop = std::min(end, in + 8);
        while (in < stop)
            encodeOne(in, end, out);
    }
    return out;
}
#endif

EncodeUtf8 pickEncodeUtf8()
{
#if defined(LYRA_STORE_SSSE3)
    __builtin_cpu_init(); // this runs among the static initialisers
    if (__builtin_cpu_supports("ssse3"))
        return encodeUtf8Ssse3;
#endif
    return encodeUtf8Plain;
}

const EncodeUtf8 encodeUtf8 = pickEncodeUtf8();

} // namespace

qsizetype utf8Length(QStringView text)
{
    const char16_t *in = text.utf16();
    const char16_t *const end = in + text.size();
    qsizetype bytes = 0;
    while (in < end) {
#if defined(__SSE2__)
        // Eight units at a time while there is no surrogate among them: three
        // bytes each, one less from U+0800 down, one less again below U+0080
        // (the comparisons give -1 per lane, summed in 16-bit lanes for at
        // most 8192 blocks, which cannot overflow). The last few units are
        // copied into a block padded with zeros, which count one byte each.
        const __m128i zero = _mm_setzero_si128();
        __m128i less = zero;
        qsizetype blocks = 0;
        qsizetype padding = 0;
        while (in < end && blocks < 8192) {
            const qsizetype count = std::min<qsizetype>(8, end - in);
            __m128i v;
            if (count == 8) {
                v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
            } else {
                alignas(16) char16_t padded[8] = {};
                std::memcpy(padded, in, size_t(count) * sizeof(char16_t));
                v = _mm_load_si128(reinterpret_cast<const __m128i *>(padded));
            }
            const __m128i top5 = _mm_and_si128(v, _mm_set1_epi16(short(0xF800)));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(top5, _mm_set1_epi16(short(0xD800)))))
                break;
            less = _mm_add_epi16(less, _mm_cmpeq_epi16(top5, zero));
            less = _mm_add_epi16(less, _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xFF80))), zero));
            ++blocks;
            padding += 8 - count;
            in += count;
        }
        if (blocks > 0) {
            // Lanes to 32 bits, then the four sums into one.
            __m128i sum = _mm_madd_epi16(less, _mm_set1_epi16(1));
            sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
            sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
            bytes += 24 * blocks + _mm_cvtsi128_si32(sum) - padding;
            if (blocks == 8192)
                continue; // more blocks
        }
#endif
        const char16_t *const stop = std::min(end, in + 8);
        while (in < stop) {
            const char16_t c = *in++;
            if (c < 0x80) {
                bytes += 1;
            } else if (c < 0x800) {
                bytes += 2;
            } else if (QChar::isHighSurrogate(c) && in < end && QChar::isLowSurrogate(*in)) {
                ++in;
                bytes += 4;
            } else {
                bytes += 3;
            }
        }
    }
    return bytes;
}

// ---- writing ------------------------------------------------------------

BinaryWriter::BinaryWriter(const CodecTable *codecs)
    : m_buffer(InitialCapacity, Qt::Uninitialized)
    , m_data(m_buffer.data())
    , m_capacity(m_buffer.size())
    , m_fixed(false)
    , m_codecs(codecs)
{
}

BinaryWriter::BinaryWriter(char *region, qsizetype capacity, const CodecTable *codecs)
    : m_data(region)
    , m_capacity(capacity)
    , m_fixed(true)
    , m_codecs(codecs)
{
}

char *BinaryWriter::reserve(qsizetype extra)
{
    const qsizetype need = m_size + extra;
    if (need > m_capacity) {
        if (m_fixed)
            throw StoreError("The encoded frames are longer than counted.");
        m_buffer.resize(qsizetype(std::bit_ceil(quint64(need) * 2)));
        m_data = m_buffer.data();
        m_capacity = m_buffer.size();
    }
    return m_data + m_size;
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
    qToLittleEndian<quint32>(value, m_data + offset);
}

void BinaryWriter::writeText(QStringView text)
{
    // Room for the worst case, three bytes per UTF-16 unit, encoded in one
    // pass; the byte count is filled in afterwards. A caller's region may end
    // sooner, so near its end the exact size is counted first.
    qsizetype room = 5 + 3 * text.size();
    if (m_fixed && m_capacity - m_size < room)
        room = 5 + utf8Length(text);
    char *const start = reserve(room);
    start[0] = char(TypeText);
    auto *const first = reinterpret_cast<uchar *>(start + 5);
    const uchar *const end = encodeUtf8(text.utf16(), text.utf16() + text.size(), first,
                                        reinterpret_cast<const uchar *>(m_data + m_capacity));
    const qsizetype bytes = end - first;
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
