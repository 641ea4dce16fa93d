/*
 * Builds the small texts of an invoice issue: the buyer line, the coupon mark, the kopecks, the
 * total in words and the date.
 */
#include "screens/issue_texts.h"

#include "core/utilities/amount.h"
#include "core/utilities/numeric_to_words.h"

#include <cmath>

namespace lyra {

QString buyerLine(const QString &buyer, const QString &inn, const QString &address,
                  const QString &phone)
{
    return buyer + QStringLiteral(", ИНН ") + inn + QStringLiteral(", ") + address
        + QStringLiteral(", тел: ") + phone;
}

QString couponText(int couponPercent)
{
    if (couponPercent == 0)
        return QStringLiteral("0");
    // For example, 15 gives "–15%" with the en dash.
    return QStringLiteral("\u2013%1%").arg(couponPercent);
}

QString cutKopeika(double x)
{
    return toFixedTwo(x).right(2);
}

QString amountInWords(const QString &totalText)
{
    const double total = amountNumber(totalText);
    // The roubles come from the truncated total and the kopecks from its two-decimal text. A total
    // of 1234.56 gives the words for 1234, then " 56 копеек".
    return numToWords(static_cast<qint64>(std::trunc(total))) + QLatin1Char(' ') + cutKopeika(total)
        + QStringLiteral(" копеек");
}

QString getCurrentDate(const QDate &date)
{
    // Day and month are padded to two digits: day 5 of month 3 gives "05.03." followed by the
    // year.
    return QStringLiteral("%1.%2.%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year());
}

} // namespace lyra
