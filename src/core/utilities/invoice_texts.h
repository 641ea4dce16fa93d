#pragma once
// The texts of the invoice lists: the name shown for a download address and
// the heading of an entry date text.

#include <QDate>
#include <QString>

#include <optional>
#include <stdexcept>

namespace lyra {

// A text that is not an entry date text (DD.MM.YYYY).
class EntryDateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The part after the last "%2F" (all of it when there is none), cut at the
// first "?", percent-decoded, with any "%20" left after that turned into a
// blank: "invoices%2FСчет%20ГКП1-1.pdf?alt=media" gives "Счет ГКП1-1.pdf".
QString getFileNameFromUrl(const QString &address);

// The date of an entry date text: the three parts between the points,
// reversed, read as eight digits YYYYMMDD; nothing for any other text.
std::optional<QDate> readEntryDate(const QString &text);

// "Сегодня" for today, "5 марта" within today's year, "5 марта 2024" before
// or after it. Throws EntryDateError for a text readEntryDate cannot read.
QString formatDate(const QString &text, const QDate &today = QDate::currentDate());

} // namespace lyra
