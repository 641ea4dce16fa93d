// The shown name of a download address and the heading of an entry date.

#include "core/utilities/invoice_texts.h"

#include <QTest>

using namespace lyra;

// Checks getFileNameFromUrl, which turns a download address into the name that is shown, and
// formatDate with readEntryDate, which turn a dd.MM.yyyy entry date into a heading relative to a
// given day.
class TestInvoiceTexts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fileName_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        // The query is cut at the first '?'. The name then runs from after the last upper-case %2F
        // and is percent-decoded once, so here %20 becomes the blank.
        QTest::addRow("storage address with a Cyrillic name and a blank")
            << QStringLiteral("http://127.0.0.1:8470/v0/b/demo-lyra.appspot.com/o/invoices%2F"
                              "%D0%A1%D1%87%D0%B5%D1%82%20%D0%93%D0%9A%D0%9F1-123456789.pdf"
                              "?alt=media&token=0b1c")
            << QStringLiteral("Счет ГКП1-123456789.pdf");
        QTest::addRow("the last encoded slash counts")
            << QStringLiteral("https://h/o/a%2Fb%2Fc.pdf?alt=media") << QStringLiteral("c.pdf");
        // Without a %2F nothing is cut from the front, so the scheme and host stay in the name.
        QTest::addRow("no encoded slash: the whole address up to the query")
            << QStringLiteral("https://h/files/x%20y.pdf?v=1") << QStringLiteral("https://h/files/x y.pdf");
        QTest::addRow("no query") << QStringLiteral("a%2Finvoice.pdf") << QStringLiteral("invoice.pdf");
        QTest::addRow("a second ? stays cut") << QStringLiteral("a%2Fb.pdf?x?y") << QStringLiteral("b.pdf");
        // Decoding runs once; an encoded blank left by a doubly encoded one becomes a blank.
        QTest::addRow("doubly encoded blank") << QStringLiteral("a%2Fx%2520y.pdf") << QStringLiteral("x y.pdf");
        QTest::addRow("plus is not a blank") << QStringLiteral("a%2Fx+y.pdf") << QStringLiteral("x+y.pdf");
        // Only "%2F" splits the address, yet decoding still turns "%2f" into a slash inside the
        // name.
        QTest::addRow("lower-case separator is no separator")
            << QStringLiteral("a%2fb.pdf") << QStringLiteral("a/b.pdf");
        QTest::addRow("empty") << QString() << QString();
    }
    void fileName()
    {
        QFETCH(QString, address);
        QFETCH(QString, name);
        QCOMPARE(getFileNameFromUrl(address), name);
    }

    // Passing today keeps the heading independent of the clock. The day itself gives Сегодня, and
    // another day of the same year gives the day without zero padding plus the month in the
    // genitive. Any other year, earlier or later, adds the year.
    void heading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("heading");
        const QDate today(2026, 12, 16);
        QTest::addRow("today") << QStringLiteral("16.12.2026") << today << QStringLiteral("Сегодня");
        QTest::addRow("first of January this year") << QStringLiteral("01.01.2026") << today
                                                     << QStringLiteral("1 января");
        QTest::addRow("yesterday") << QStringLiteral("15.12.2026") << today << QStringLiteral("15 декабря");
        QTest::addRow("same day and month a year before")
            << QStringLiteral("16.12.2025") << today << QStringLiteral("16 декабря 2025");
        QTest::addRow("earlier year") << QStringLiteral("05.03.2024") << today << QStringLiteral("5 марта 2024");
        QTest::addRow("later year") << QStringLiteral("09.05.2027") << today << QStringLiteral("9 мая 2027");
        // With today in 2024 the leap day falls in the same year, so no year is added.
        QTest::addRow("leap day") << QStringLiteral("29.02.2024") << QDate(2024, 3, 1)
                                  << QStringLiteral("29 февраля");
    }
    void heading()
    {
        QFETCH(QString, text);
        QFETCH(QDate, today);
        QFETCH(QString, heading);
        QCOMPARE(formatDate(text, today), heading);
    }

    void monthNames()
    {
        const QStringList names = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                                   "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
        for (int month = 1; month <= 12; ++month) {
            // arg with width 2 and '0' fill gives 01 to 12. With today on 1 January 2026 none of
            // these dates is today, so each heading is the day and month only.
            const QString text = QStringLiteral("10.%1.2026").arg(month, 2, 10, QLatin1Char('0'));
            QCOMPARE(formatDate(text, QDate(2026, 1, 1)), QStringLiteral("10 ") + names.at(month - 1));
        }
    }

    // Only an exact dd.MM.yyyy naming a real date is read. Missing zeros, other orders or
    // separators, blanks and impossible days are refused.
    void malformed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addRow("empty") << QString();
        QTest::addRow("no leading zeros") << QStringLiteral("5.3.2024");
        QTest::addRow("ISO order") << QStringLiteral("2024.03.05");
        QTest::addRow("four parts") << QStringLiteral("05.03.20.24");
        QTest::addRow("letters") << QStringLiteral("aa.bb.cccc");
        QTest::addRow("blank inside") << QStringLiteral("05.03. 024");
        QTest::addRow("no such day") << QStringLiteral("30.02.2024");
        QTest::addRow("month 13") << QStringLiteral("01.13.2024");
        QTest::addRow("slashes") << QStringLiteral("05/03/2024");
    }
    void malformed()
    {
        QFETCH(QString, text);
        QVERIFY(!readEntryDate(text));
        // On the same texts readEntryDate gives a false result while formatDate throws
        // EntryDateError.
        QVERIFY_THROWS_EXCEPTION(EntryDateError, formatDate(text, QDate(2026, 1, 1)));
    }
};

QTEST_GUILESS_MAIN(TestInvoiceTexts)
#include "test_invoice_texts.moc"
