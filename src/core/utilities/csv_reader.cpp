#include "core/utilities/csv_reader.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__GNUC__)
#include <tmmintrin.h> // SSSE3, used only where the processor has it
#endif
#endif

namespace lyra {

CsvError::CsvError(qsizetype line, qsizetype column, const QString &reason)
    : std::runtime_error(QStringLiteral("line %1, column %2: %3").arg(line).arg(column).arg(reason).toStdString())
    , m_line(line)
    , m_column(column)
    , m_reason(reason)
{
}

namespace {

// Line and column of a code-unit offset, counted only when a text has failed,
// so the parsing loop carries no position bookkeeping.
CsvError errorAt(QStringView text, qsizetype offset, const QString &reason)
{
    qsizetype line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < offset; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\n' || (c == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n'))) {
            ++line;
            lineStart = i + 1;
        }
    }
    qsizetype column = 1;
    for (qsizetype i = lineStart; i < offset; ++i) {
        if (!text[i].isLowSurrogate())
            ++column;
    }
    return CsvError(line, column, reason);
}

inline bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

inline bool endsUnquoted(char16_t c)
{
    // Every special character sorts at or below the comma.
    return c <= u',' && (c == u',' || c == u'"' || c == u'\r' || c == u'\n');
}

// The first comma, double quote, CR or LF at or after p, or end.
const char16_t *findCellEnd(const char16_t *p, const char16_t *end)
{
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi16(',');
    const __m128i quote = _mm_set1_epi16('"');
    const __m128i cr = _mm_set1_epi16('\r');
    const __m128i lf = _mm_set1_epi16('\n');
    while (end - p >= 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, comma), _mm_cmpeq_epi16(v, quote)),
                                         _mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf)));
        if (const int mask = _mm_movemask_epi8(hit))
            return p + __builtin_ctz(unsigned(mask)) / 2;
        p += 8;
    }
#endif
    while (p < end && !endsUnquoted(*p))
        ++p;
    return p;
}

// The first double quote at or after p, or end.
const char16_t *findQuote(const char16_t *p, const char16_t *end)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi16('"');
    while (end - p >= 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(v, quote)))
            return p + __builtin_ctz(unsigned(mask)) / 2;
        p += 8;
    }
#endif
    while (p < end && *p != u'"')
        ++p;
    return p;
}

// ---- the same on UTF-8 bytes -------------------------------------------
// Every special character of the dialect is ASCII, and in UTF-8 an ASCII byte
// never occurs inside a longer sequence, so cells are found on the bytes.

inline bool endsUnquoted8(uchar c)
{
    return c <= ',' && (c == ',' || c == '"' || c == '\r' || c == '\n');
}

// The first comma, double quote, CR or LF at or after p, or end.
const uchar *findCellEnd8(const uchar *p, const uchar *end)
{
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, quote)),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (const int mask = _mm_movemask_epi8(hit))
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    while (p < end && !endsUnquoted8(*p))
        ++p;
    return p;
}

// The first double quote at or after p, or end.
const uchar *findQuote8(const uchar *p, const uchar *end)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(v, quote)))
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    while (p < end && *p != '"')
        ++p;
    return p;
}

inline bool isContinuation(uchar b)
{
    return (b & 0xC0) == 0x80;
}

#if defined(__SSE2__)
// Of sixteen bytes, as bit masks: the ASCII ones, the second bytes of
// characters (80..BF) and the first bytes of two-byte characters (C2..DF).
struct ByteClasses {
    unsigned ascii;
    unsigned second;
    unsigned lead;
};

inline ByteClasses classify(__m128i v)
{
    const __m128i ascii = _mm_cmpgt_epi8(v, _mm_set1_epi8(-1));
    const __m128i second = _mm_cmplt_epi8(v, _mm_set1_epi8(char(0xC0)));
    const __m128i lead = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(char(0xC1))),
                                       _mm_cmplt_epi8(v, _mm_set1_epi8(char(0xE0))));
    return {unsigned(_mm_movemask_epi8(ascii)), unsigned(_mm_movemask_epi8(second)),
            unsigned(_mm_movemask_epi8(lead))};
}

// Whether the first `count` (1 to 16) of these bytes are ASCII and two-byte
// characters only, as Cyrillic text is; `carry` says the first of them ends a
// character begun before. A character begun by the last of them may go on
// beyond them.
inline bool onlyOneAndTwoByte(const ByteClasses &k, unsigned carry, unsigned within)
{
    const unsigned second = k.second & within;
    return ((k.ascii | second | k.lead) & within) == within && second == (((k.lead << 1) | carry) & within);
}
#endif

// Whether the text is strict UTF-8, by the rules of decodeUtf8.
bool isStrictUtf8(const uchar *p, const uchar *end)
{
    while (p < end) {
#if defined(__SSE2__)
        // Whole blocks at a fixed stride, so that no block waits for the
        // one before it; a character may straddle two blocks.
        unsigned carry = 0;
        while (end - p >= 16) {
            const ByteClasses k = classify(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
            if (!onlyOneAndTwoByte(k, carry, 0xFFFF))
                break;
            carry = k.lead >> 15;
            p += 16;
        }
        p -= carry; // back to the first byte of a straddling character
#endif
        // What the blocks cannot take, a character at a time for a while.
        const uchar *const stop = std::min(end, p + 16);
        while (p < stop) {
            const uchar b = *p;
            if (b < 0x80) {
                ++p;
                continue;
            }
            const qsizetype left = end - p;
            if (b >= 0xC2 && b <= 0xDF) {
                if (left < 2 || !isContinuation(p[1]))
                    return false;
                p += 2;
            } else if (b >= 0xE0 && b <= 0xEF) {
                const uchar low = b == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
                const uchar high = b == 0xED ? 0x9F : 0xBF; // no surrogates
                if (left < 3 || p[1] < low || p[1] > high || !isContinuation(p[2]))
                    return false;
                p += 3;
            } else if (b >= 0xF0 && b <= 0xF4) {
                const uchar low = b == 0xF0 ? 0x90 : 0x80;
                const uchar high = b == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
                if (left < 4 || p[1] < low || p[1] > high || !isContinuation(p[2]) || !isContinuation(p[3]))
                    return false;
                p += 4;
            } else {
                return false;
            }
        }
    }
    return true;
}

// A refused text is rare: the reader over the decoded text then names the
// place and the reason, so both readers refuse in the very same words.
[[noreturn]] void refuseAsText(const QByteArray &bytes)
{
    CsvReader::read(CsvReader::decodeUtf8(bytes));
    throw CsvError(1, 1, QStringLiteral("refused")); // not reached: that reader refuses it too
}

// One character of checked UTF-8 at s, appended at o.
inline void decodeOne(const uchar *&s, char16_t *&o)
{
    const uchar b = *s;
    if (b < 0x80) {
        *o++ = b;
        s += 1;
    } else if (b < 0xE0) {
        *o++ = char16_t(((b & 0x1F) << 6) | (s[1] & 0x3F));
        s += 2;
    } else if (b < 0xF0) {
        *o++ = char16_t(((b & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F));
        s += 3;
    } else {
        const char32_t cp = char32_t((b & 0x07) << 18) | char32_t((s[1] & 0x3F) << 12)
            | char32_t((s[2] & 0x3F) << 6) | (s[3] & 0x3F);
        *o++ = QChar::highSurrogate(cp);
        *o++ = QChar::lowSurrogate(cp);
        s += 4;
    }
}

// A decoder of checked UTF-8 that holds no double quote. Bytes up to
// `readable` may be looked at; `o` has room for as many units as there are
// bytes, plus DecodeSlack.
using DecodeRun = char16_t *(*)(const uchar *s, const uchar *end, const uchar *readable, char16_t *o);

char16_t *decodeRunPlain(const uchar *s, const uchar *end, const uchar *, char16_t *o)
{
    while (s < end)
        decodeOne(s, o);
    return o;
}

#if defined(__SSE2__) && defined(__GNUC__)
#define LYRA_CSV_SSSE3 1
// For each set of eight 16-bit lanes (a bit mask), the byte shuffle that
// moves those lanes to the front, and how many they are.
struct KeepLanes {
    alignas(16) std::array<std::array<quint8, 16>, 256> shuffle{};
    std::array<quint8, 256> count{};
    constexpr KeepLanes()
    {
        for (unsigned mask = 0; mask < 256; ++mask) {
            int n = 0;
            for (quint8 lane = 0; lane < 8; ++lane) {
                if (mask & (1u << lane)) {
                    shuffle[mask][size_t(2 * n)] = quint8(2 * lane);
                    shuffle[mask][size_t(2 * n + 1)] = quint8(2 * lane + 1);
                    ++n;
                }
            }
            for (int i = 2 * n; i < 16; ++i)
                shuffle[mask][size_t(i)] = 0x80; // a zero byte
            count[mask] = quint8(n);
        }
    }
};
constexpr KeepLanes keepLanes;

// Sixteen bytes at a time where they hold ASCII and two-byte characters only
// (most of a Russian price list): every byte is read as if it began a
// character, with the byte after it, and a byte shuffle drops the second
// bytes. Byte shuffles need SSSE3, checked at run time. The stores are whole
// blocks, hence the slack.
__attribute__((target("ssse3"))) char16_t *decodeRunSsse3(const uchar *s, const uchar *end, const uchar *readable,
                                                          char16_t *o)
{
    const __m128i zero = _mm_setzero_si128();
    while (s < end) {
        unsigned carry = 0; // the block before ended with a first byte (that character is done)
        while (s < end && readable - s >= 17) {
            const unsigned within = 0xFFFFu >> (16 - std::min<qsizetype>(16, end - s));
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
            const ByteClasses k = classify(v);
            if (!onlyOneAndTwoByte(k, carry, within))
                break;
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 1));
            const __m128i lead = _mm_cmplt_epi8(v, _mm_set1_epi8(char(0xE0))); // 80..DF: ASCII is above, as signed
            const unsigned keep = ~k.second & within;
            for (int half = 0; half < 2; ++half) {
                const __m128i b = half ? _mm_unpackhi_epi8(v, zero) : _mm_unpacklo_epi8(v, zero);
                const __m128i n = half ? _mm_unpackhi_epi8(next, zero) : _mm_unpacklo_epi8(next, zero);
                const __m128i m = half ? _mm_unpackhi_epi8(lead, lead) : _mm_unpacklo_epi8(lead, lead);
                const __m128i two = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(b, _mm_set1_epi16(0x1F)), 6),
                                                 _mm_and_si128(n, _mm_set1_epi16(0x3F)));
                const __m128i unit = _mm_or_si128(_mm_and_si128(m, two), _mm_andnot_si128(m, b));
                const unsigned lanes = (keep >> (8 * half)) & 0xFF;
                const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i *>(keepLanes.shuffle[lanes].data()));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_shuffle_epi8(unit, shuffle));
                o += keepLanes.count[lanes];
            }
            carry = (k.lead & within) >> 15;
            s += std::min<qsizetype>(16, end - s);
        }
        s += carry; // the second byte of a character decoded with the block before
        const uchar *const stop = std::min(end, s + 16);
        while (s < stop)
            decodeOne(s, o);
    }
    return o;
}
#endif

DecodeRun pickDecodeRun()
{
#if defined(LYRA_CSV_SSSE3)
    __builtin_cpu_init(); // this runs among the static initialisers
    if (__builtin_cpu_supports("ssse3"))
        return decodeRunSsse3;
#endif
    return decodeRunPlain;
}

const DecodeRun decodeRun = pickDecodeRun();

} // namespace

QString CsvReader::Rows::cell(qsizetype row, qsizetype column) const
{
    const Cell &c = m_cells[m_rowStarts[row] + column];
    if (!c.escaped)
        return m_text.mid(c.begin, c.size);
    // Copy the runs between doubled quotes, one quote for each pair.
    QString out(c.size, Qt::Uninitialized);
    const char16_t *in = reinterpret_cast<const char16_t *>(m_text.constData()) + c.begin;
    const char16_t *const end = in + c.size;
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    while (in < end) {
        const char16_t *quote = findQuote(in, end);
        std::memcpy(o, in, size_t(quote - in) * sizeof(char16_t));
        o += quote - in;
        if (quote == end)
            break;
        *o++ = u'"';
        in = quote + 2; // inside a quoted cell a quote only ever comes doubled
    }
    out.resize(o - reinterpret_cast<const char16_t *>(out.constData()));
    return out;
}

QString CsvReader::Rows::cellRef(qsizetype row, qsizetype column) const
{
    const Cell &c = m_cells[m_rowStarts[row] + column];
    if (c.escaped)
        return cell(row, column);
    return QString::fromRawData(m_text.constData() + c.begin, c.size);
}

QList<QStringList> CsvReader::Rows::toList() const
{
    QList<QStringList> rows;
    rows.reserve(rowCount());
    for (qsizetype r = 0; r < rowCount(); ++r) {
        QStringList cells;
        cells.reserve(cellCount(r));
        for (qsizetype c = 0; c < cellCount(r); ++c)
            cells.append(cell(r, c));
        rows.append(std::move(cells));
    }
    return rows;
}

CsvReader::Rows CsvReader::read(const QString &text)
{
    Rows rows;
    rows.m_text = text;
    const char16_t *const base = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    const char16_t *p = base;
    const char16_t *const end = base + n;
    rows.m_cells.reserve(size_t(n / 12 + 1));
    rows.m_rowStarts.reserve(size_t(n / 300 + 2));
    rows.m_rowStarts.push_back(0);

    for (;;) {
        // One cell starts at p.
        const char16_t *q = p;
        while (q < end && isBlank(*q))
            ++q;
        if (q < end && *q == u'"') {
            const char16_t *open = q;
            const char16_t *content = ++q;
            bool escaped = false;
            for (;;) {
                q = findQuote(q, end);
                if (q == end)
                    throw errorAt(text, open - base, QStringLiteral("quoted cell is not closed"));
                if (q + 1 < end && q[1] == u'"') {
                    escaped = true;
                    q += 2;
                    continue;
                }
                break;
            }
            rows.m_cells.push_back({content - base, q - content, escaped});
            ++q; // closing quote
            while (q < end && isBlank(*q))
                ++q;
            if (q < end && *q != u',' && *q != u'\r' && *q != u'\n')
                throw errorAt(text, q - base, QStringLiteral("text after the closing quote"));
            p = q;
        } else {
            // Unquoted: the blanks skipped above belong to the cell.
            q = findCellEnd(p, end);
            if (q < end && *q == u'"')
                throw errorAt(text, q - base, QStringLiteral("double quote in an unquoted cell"));
            rows.m_cells.push_back({p - base, q - p, false});
            p = q;
        }

        // p is at a comma, a line end or the end of the text.
        if (p == end) {
            rows.m_rowStarts.push_back(qsizetype(rows.m_cells.size()));
            break;
        }
        if (*p == u',') {
            ++p;
            continue;
        }
        if (*p == u'\r' && p + 1 < end && p[1] == u'\n')
            ++p;
        ++p;
        rows.m_rowStarts.push_back(qsizetype(rows.m_cells.size()));
        if (p == end)
            break; // one line end after the last row is allowed
    }
    return rows;
}

qsizetype CsvReader::Utf8Rows::decodeCell(qsizetype row, qsizetype column, char16_t *out) const
{
    const Cell &c = m_cells[m_rowStarts[row] + column];
    const uchar *const data = reinterpret_cast<const uchar *>(m_bytes.constData());
    const uchar *in = data + c.begin;
    const uchar *const end = data + c.end;
    const uchar *const readable = data + m_bytes.size();
    if (!c.escaped)
        return decodeRun(in, end, readable, out) - out;
    // Runs between doubled quotes, one quote for each pair.
    char16_t *o = out;
    while (in < end) {
        const uchar *quote = findQuote8(in, end);
        o = decodeRun(in, quote, readable, o);
        if (quote == end)
            break;
        *o++ = u'"';
        in = quote + 2;
    }
    return o - out;
}

QString CsvReader::Utf8Rows::cell(qsizetype row, qsizetype column) const
{
    QString out(cellBytes(row, column) + DecodeSlack, Qt::Uninitialized);
    out.resize(decodeCell(row, column, reinterpret_cast<char16_t *>(out.data())));
    return out;
}

QList<QStringList> CsvReader::Utf8Rows::toList() const
{
    QList<QStringList> rows;
    rows.reserve(rowCount());
    for (qsizetype r = 0; r < rowCount(); ++r) {
        QStringList cells;
        cells.reserve(cellCount(r));
        for (qsizetype c = 0; c < cellCount(r); ++c)
            cells.append(cell(r, c));
        rows.append(std::move(cells));
    }
    return rows;
}

CsvReader::Utf8Rows CsvReader::readUtf8(const QByteArray &bytes)
{
    const uchar *const base = reinterpret_cast<const uchar *>(bytes.constData());
    const uchar *const end = base + bytes.size();
    const uchar *p = base;
    if (bytes.size() >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        p += 3;
    // The whole text in one long pass: quicker than cell by cell.
    if (!isStrictUtf8(p, end))
        refuseAsText(bytes);

    Utf8Rows rows;
    rows.m_bytes = bytes;
    rows.m_cells.reserve(size_t(bytes.size() / 24 + 1));
    rows.m_rowStarts.reserve(size_t(bytes.size() / 400 + 2));
    rows.m_rowStarts.push_back(0);

    for (;;) {
        // One cell starts at p.
        const uchar *q = p;
        while (q < end && (*q == ' ' || *q == '\t'))
            ++q;
        if (q < end && *q == '"') {
            const uchar *const begin = ++q;
            bool escaped = false;
            for (;;) {
                q = findQuote8(q, end);
                if (q == end)
                    refuseAsText(bytes); // not closed
                if (q + 1 < end && q[1] == '"') {
                    escaped = true;
                    q += 2;
                    continue;
                }
                break;
            }
            rows.m_cells.push_back({begin - base, quint64(q - base), escaped});
            ++q; // closing quote
            while (q < end && (*q == ' ' || *q == '\t'))
                ++q;
            if (q < end && *q != ',' && *q != '\r' && *q != '\n')
                refuseAsText(bytes); // text after the closing quote
            p = q;
        } else {
            // Unquoted: the blanks skipped above belong to the cell.
            q = findCellEnd8(p, end);
            if (q < end && *q == '"')
                refuseAsText(bytes); // double quote in an unquoted cell
            rows.m_cells.push_back({p - base, quint64(q - base), false});
            p = q;
        }

        // p is at a comma, a line end or the end of the text.
        if (p == end) {
            rows.m_rowStarts.push_back(qsizetype(rows.m_cells.size()));
            break;
        }
        if (*p == ',') {
            ++p;
            continue;
        }
        if (*p == '\r' && p + 1 < end && p[1] == '\n')
            ++p;
        ++p;
        rows.m_rowStarts.push_back(qsizetype(rows.m_cells.size()));
        if (p == end)
            break; // one line end after the last row is allowed
    }
    return rows;
}

QString CsvReader::decodeUtf8(QByteArrayView bytes)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = s + bytes.size();
    if (bytes.size() >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF)
        s += 3;
    const auto *const start = s;

    QString out(end - s, Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());

    auto fail = [&](const unsigned char *at) -> CsvError {
        qsizetype line = 1;
        const unsigned char *lineStart = start;
        for (const unsigned char *i = start; i < at; ++i) {
            if (*i == '\n' || (*i == '\r' && (i + 1 >= end || i[1] != '\n'))) {
                ++line;
                lineStart = i + 1;
            }
        }
        qsizetype column = 1;
        for (const unsigned char *i = lineStart; i < at; ++i) {
            if ((*i & 0xC0) != 0x80)
                ++column;
        }
        return CsvError(line, column, QStringLiteral("invalid UTF-8"));
    };

    while (s < end) {
        const unsigned char b = *s;
        if (b < 0x80) {
#if defined(__SSE2__)
            // Runs of ASCII sixteen bytes at a time.
            const __m128i zero = _mm_setzero_si128();
            while (end - s >= 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
                if (_mm_movemask_epi8(v))
                    break;
                _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_unpacklo_epi8(v, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 8), _mm_unpackhi_epi8(v, zero));
                o += 16;
                s += 16;
            }
#endif
            while (s < end && *s < 0x80)
                *o++ = *s++;
            continue;
        }
        if (b >= 0xC2 && b <= 0xDF) {
            // Cyrillic and the other two-byte letters, in runs.
            do {
                if (end - s < 2 || (s[1] & 0xC0) != 0x80)
                    throw fail(s);
                *o++ = char16_t(((s[0] & 0x1F) << 6) | (s[1] & 0x3F));
                s += 2;
            } while (s < end && *s >= 0xC2 && *s <= 0xDF);
        } else if (b >= 0xE0 && b <= 0xEF) {
            if (end - s < 3 || (s[1] & 0xC0) != 0x80 || (s[2] & 0xC0) != 0x80)
                throw fail(s);
            const char32_t cp = char32_t((b & 0x0F) << 12) | char32_t((s[1] & 0x3F) << 6) | (s[2] & 0x3F);
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))
                throw fail(s); // overlong or a surrogate
            *o++ = char16_t(cp);
            s += 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            if (end - s < 4 || (s[1] & 0xC0) != 0x80 || (s[2] & 0xC0) != 0x80 || (s[3] & 0xC0) != 0x80)
                throw fail(s);
            const char32_t cp = char32_t((b & 0x07) << 18) | char32_t((s[1] & 0x3F) << 12)
                | char32_t((s[2] & 0x3F) << 6) | (s[3] & 0x3F);
            if (cp < 0x10000 || cp > 0x10FFFF)
                throw fail(s);
            *o++ = QChar::highSurrogate(cp);
            *o++ = QChar::lowSurrogate(cp);
            s += 4;
        } else {
            throw fail(s); // a continuation byte on its own, C0, C1 or F5 and above
        }
    }
    out.resize(o - reinterpret_cast<const char16_t *>(out.constData()));
    return out;
}

} // namespace lyra
