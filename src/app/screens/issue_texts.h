#pragma once
// The texts an invoice issue derives from the buyer's form and the cart
// totals before the document is laid out.

#include <QDate>
#include <QString>

namespace lyra {

// buyer + ", ИНН " + inn + ", " + address + ", тел: " + phone, as typed.
QString buyerLine(const QString &buyer, const QString &inn, const QString &address,
                  const QString &phone);

// "0" without a coupon, else an en dash (U+2013), the percent and "%".
QString couponText(int couponPercent);

// The kopecks of x: the last two characters of x with two fixed decimals.
QString cutKopeika(double x);

// The total in words: the roubles of the truncated total in words with their
// rouble word, a space, the kopecks and " копеек". Throws AmountTextError when
// totalText is no amount text.
QString amountInWords(const QString &totalText);

// DD.MM.YYYY of a date (today's local date by default).
QString getCurrentDate(const QDate &date = QDate::currentDate());

} // namespace lyra
