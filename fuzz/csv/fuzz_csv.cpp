// Feeds arbitrary bytes to the price-list reader. Besides not crashing, every
// accepted text must survive a round trip: the rows written back with every
// cell quoted must read as the same rows. The reader that works on the bytes
// must agree with decoding first and reading the text: the same rows, or the
// same error at the same place.
#include "core/utilities/csv_reader.h"

#include <cstdint>
#include <cstdlib>

namespace {

QString quoteAll(const QList<QStringList> &rows)
{
    QString out;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (r > 0)
            out += QLatin1Char('\n');
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            if (c > 0)
                out += QLatin1Char(',');
            QString cell = rows[r][c];
            cell.replace(QLatin1Char('"'), QLatin1String("\"\""));
            out += QLatin1Char('"') + cell + QLatin1Char('"');
        }
    }
    return out;
}

void check(const QString &text)
{
    QList<QStringList> rows;
    try {
        rows = lyra::CsvReader::parse(text);
    } catch (const lyra::CsvError &e) {
        if (e.line() < 1 || e.column() < 1)
            std::abort();
        return;
    }
    if (rows.isEmpty())
        std::abort(); // every text has at least one row
    for (const QStringList &row : rows)
        if (row.isEmpty())
            std::abort();
    if (lyra::CsvReader::parse(quoteAll(rows)) != rows)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Every byte as one character, so invalid UTF-8 still reaches the parser.
    check(QString::fromLatin1(bytes));
    QString textError;
    QList<QStringList> textRows;
    try {
        const QString text = lyra::CsvReader::decodeUtf8(bytes);
        check(text);
        textRows = lyra::CsvReader::parse(text);
    } catch (const lyra::CsvError &e) {
        if (e.line() < 1 || e.column() < 1)
            std::abort();
        textError = QString::fromUtf8(e.what());
    }
    QString bytesError;
    QList<QStringList> bytesRows;
    try {
        bytesRows = lyra::CsvReader::readUtf8(bytes.toByteArray()).toList();
    } catch (const lyra::CsvError &e) {
        bytesError = QString::fromUtf8(e.what());
    }
    if (bytesError != textError || bytesRows != textRows)
        std::abort();
    return 0;
}
