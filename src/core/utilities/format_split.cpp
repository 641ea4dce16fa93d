#include "core/utilities/format_split.h"

#include <QStringList>

#include <stdexcept>

namespace lyra {

QString formatSplit(const QString &text)
{
    const QStringList pieces = text.split(QLatin1Char(','));
    // Only the first two pieces count: "1,2,3" uses "1" and "2".
    if (pieces.size() < 2)
        throw std::out_of_range("formatSplit: no decimal part in \"" + text.toStdString() + "\"");
    const QString &decimals = pieces.at(1);
    if (decimals.size() < 2)
        throw std::out_of_range("formatSplit: fewer than two decimals in \"" + text.toStdString() + "\"");

    QString integer = pieces.at(0);
    QString sign;
    if (integer.startsWith(QLatin1Char('-'))) {
        sign = QStringLiteral("-");
        integer.remove(0, 1);
    }

    const qsizetype length = integer.size();
    QString grouped;
    grouped.reserve(length + length / 3 + sign.size() + 3);
    grouped += sign;
    for (qsizetype n = 0; n < length; ++n) {
        // A space goes before every full group of three counted from the right,
        // never at the start.
        if (n != 0 && (length - n) % 3 == 0)
            grouped += QLatin1Char(' ');
        grouped += integer.at(n);
    }
    grouped += QLatin1Char(',');
    grouped += decimals.left(2);
    return grouped;
}

} // namespace lyra
