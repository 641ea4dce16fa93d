/*
 * Builds the DD.MM.YYYY text; day 5, month 3, year 987 give "05.03.987".
 */
#include "core/accounts/entry_date.h"

namespace lyra {

QString entryDateText(const QDate &date)
{
    return QStringLiteral("%1.%2.%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year());
}

} // namespace lyra
