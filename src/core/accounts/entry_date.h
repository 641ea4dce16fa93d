#pragma once
// The entry date text of invoice entries: DD.MM.YYYY in local time, day and
// month with two digits, the year in full without leading zeros.

#include <QDate>
#include <QString>

namespace lyra {

QString entryDateText(const QDate &date);

} // namespace lyra
