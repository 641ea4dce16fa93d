// lyra csv parse FILE: the rows of a price-list text as JSON.
#include "cli/command.h"
#include "core/utilities/csv_reader.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace lyra::cli {
namespace {

// The whole file is read at once. readUtf8 signals malformed input with CsvError, which ends as
// BadInput with nothing on standard output.
int csvCommand(const QStringList &args)
{
    if (args.size() != 2 || args[0] != QLatin1String("parse")) {
        err(QStringLiteral("usage: lyra csv parse FILE"));
        return Usage;
    }
    QFile file(args[1]);
    if (!file.open(QIODevice::ReadOnly)) {
        err(args[1] + QStringLiteral(": ") + file.errorString());
        return BadInput;
    }
    const QByteArray bytes = file.readAll();
    try {
        const CsvReader::Utf8Rows rows = CsvReader::readUtf8(bytes);
        QJsonArray table;
        // Each row keeps its own cell count, so rows of different lengths give inner arrays of
        // different lengths, all printed on one compact line.
        for (qsizetype r = 0; r < rows.rowCount(); ++r) {
            QJsonArray row;
            for (qsizetype c = 0; c < rows.cellCount(r); ++c)
                row.append(rows.cell(r, c));
            table.append(row);
        }
        out(QString::fromUtf8(QJsonDocument(table).toJson(QJsonDocument::Compact)));
    } catch (const CsvError &e) {
        err(QString::fromUtf8(e.what()));
        return BadInput;
    }
    return Done;
}

CommandRegistration reg(QStringLiteral("csv"), QStringLiteral("csv parse FILE"), csvCommand);

} // namespace
} // namespace lyra::cli
