#pragma once
// The comma-separated dialect of the supplier's price list.
//
// Rules: comma separator; rows end with LF, CR LF or CR, and one line end may
// follow the last row; an unquoted cell is any run of characters other than
// comma, double quote, CR and LF (spaces belong to it); a quoted cell may have
// spaces and tabs around its quotes (not part of the cell), holds anything but
// a lone double quote (two in a row stand for one) and may span lines; every
// row has at least one cell. Anything else fails the whole text.

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <stdexcept>
#include <vector>

namespace lyra {

// A text that breaks the dialect (or is not UTF-8), with the place: lines and
// columns count from 1, columns in characters of the physical line.
class CsvError : public std::runtime_error {
public:
    CsvError(qsizetype line, qsizetype column, const QString &reason);

    qsizetype line() const { return m_line; }
    qsizetype column() const { return m_column; }
    QString reason() const { return m_reason; }

private:
    qsizetype m_line;
    qsizetype m_column;
    QString m_reason;
};

// Parses a whole text into rows of cells. The rows keep the text (shared, not
// copied) and note where each cell lies in it, so a cell costs one string only
// when the caller asks for it.
class CsvReader {
public:
    class Rows {
    public:
        qsizetype rowCount() const { return qsizetype(m_rowStarts.size()) - 1; }
        qsizetype cellCount(qsizetype row) const { return m_rowStarts[row + 1] - m_rowStarts[row]; }
        // The cell's text, doubled quotes made single.
        QString cell(qsizetype row, qsizetype column) const;
        // The same text without a copy where the cell holds no doubled
        // quote: it refers to the rows' text and must not outlive the rows.
        QString cellRef(qsizetype row, qsizetype column) const;
        QList<QStringList> toList() const;

    private:
        friend class CsvReader;
        struct Cell {
            qsizetype begin; // in UTF-16 code units of the text
            qsizetype size;
            bool escaped; // holds doubled quotes
        };
        QString m_text;
        std::vector<Cell> m_cells;
        std::vector<qsizetype> m_rowStarts; // index of each row's first cell, plus one past the end
    };

    // The same rows read straight from UTF-8 bytes: the cells stay bytes of
    // the (shared, not copied) input until a caller decodes them, so a large
    // price list is never held as one decoded text besides its records.
    class Utf8Rows {
    public:
        qsizetype rowCount() const { return qsizetype(m_rowStarts.size()) - 1; }
        qsizetype cellCount(qsizetype row) const { return m_rowStarts[row + 1] - m_rowStarts[row]; }
        // The cell's bytes in the input: no cell decodes to more UTF-16 units.
        qsizetype cellBytes(qsizetype row, qsizetype column) const
        {
            const Cell &c = m_cells[m_rowStarts[row] + column];
            return qsizetype(c.end) - c.begin;
        }
        // Decodes the cell, doubled quotes made single, into `out`, which has
        // room for cellBytes() + DecodeSlack units (the decoder stores whole
        // blocks). Returns the units written.
        static constexpr qsizetype DecodeSlack = 16;
        qsizetype decodeCell(qsizetype row, qsizetype column, char16_t *out) const;
        QString cell(qsizetype row, qsizetype column) const;
        QList<QStringList> toList() const;

    private:
        friend class CsvReader;
        struct Cell {
            qsizetype begin; // byte offsets in m_bytes; a quoted cell without its quotes
            quint64 end : 63;
            quint64 escaped : 1; // holds doubled quotes
        };
        QByteArray m_bytes;
        std::vector<Cell> m_cells;
        std::vector<qsizetype> m_rowStarts; // index of each row's first cell, plus one past the end
    };

    // Throws CsvError when the text breaks the dialect.
    static Rows read(const QString &text);
    // Checks strict UTF-8 (a leading byte order mark dropped) and reads the
    // dialect, both on the bytes. A refused text throws the very error
    // read(decodeUtf8(bytes)) would throw.
    static Utf8Rows readUtf8(const QByteArray &bytes);
    static QList<QStringList> parse(const QString &text) { return read(text).toList(); }

    // Strict UTF-8 decoding: any malformed, overlong or surrogate sequence
    // throws CsvError at its place (reason "invalid UTF-8"). A leading byte
    // order mark is dropped.
    static QString decodeUtf8(QByteArrayView bytes);
};

} // namespace lyra
