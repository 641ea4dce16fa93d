/*
 * Turns download addresses into the file names shown in the lists and DD.MM.YYYY texts into list
 * headings. formatDate relies on readEntryDate to refuse any other text, then builds the heading
 * from the month table and today's date.
 */
#include "core/utilities/invoice_texts.h"

#include <QStringList>
#include <QUrl>

#include <array>

namespace lyra {

QString getFileNameFromUrl(const QString &address)
{
    const QString separator = QStringLiteral("%2F");
    // With no encoded slash, last is -1 and the whole address is kept.
    const qsizetype last = address.lastIndexOf(separator);
    QString name = last < 0 ? address : address.mid(last + separator.size());
    const qsizetype query = name.indexOf(QLatin1Char('?'));
    if (query >= 0)
        name.truncate(query);
    // Decoding comes after the cut, so an encoded "?" inside the name survives instead of ending
    // it.
    name = QUrl::fromPercentEncoding(name.toUtf8());
    return name.replace(QStringLiteral("%20"), QStringLiteral(" "));
}

std::optional<QDate> readEntryDate(const QString &text)
{
    QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return std::nullopt;
    // Reversing gives YYYYMMDD: "05.03.2024" becomes "20240305".
    const QString compact = parts.at(2) + parts.at(1) + parts.at(0);
    if (compact.size() != 8)
        return std::nullopt;
    for (const QChar c : compact) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const QDate date(compact.left(4).toInt(), compact.mid(4, 2).toInt(), compact.right(2).toInt());
    // QDate refuses impossible days such as "31.02.2024".
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString formatDate(const QString &text, const QDate &today)
{
    static const std::array<const char16_t *, 12> months = {
        u"января", u"февраля", u"марта",    u"апреля",  u"мая",    u"июня",
        u"июля",   u"августа", u"сентября", u"октября", u"ноября", u"декабря"};

    const std::optional<QDate> date = readEntryDate(text);
    if (!date)
        throw EntryDateError("not an entry date text: " + text.toStdString());
    // Today is checked first, so it never gets a day-and-month heading.
    if (*date == today)
        return QStringLiteral("Сегодня");
    QString heading = QString::number(date->day()) + QLatin1Char(' ')
                      + QString::fromUtf16(months.at(size_t(date->month() - 1)));
    if (date->year() != today.year())
        heading += QLatin1Char(' ') + QString::number(date->year());
    return heading;
}

} // namespace lyra
