// Feeds arbitrary bytes to the price-list reader. Besides not crashing, every
// accepted text must survive a round trip: the rows written back with every
// cell quoted must read as the same rows.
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
    try {
        check(lyra::CsvReader::decodeUtf8(bytes));
    } catch (const lyra::CsvError &e) {
        if (e.reason() != QLatin1String("invalid UTF-8") || e.line() < 1 || e.column() < 1)
            std::abort();
    }
    return 0;
}
