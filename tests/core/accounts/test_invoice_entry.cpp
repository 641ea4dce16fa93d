// The invoice entry of an account document: status rule, date text, reading
// the "invoices" field and the management records built from it.

#include "core/accounts/entry_date.h"
#include "core/accounts/invoice_entry.h"
#include "core/accounts/management_record.h"

#include <QTest>

using namespace lyra;

class TestInvoiceEntry : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The status comes from the dates alone. A shipped date gives "shipped" whether or not a paid
    // date is present, a paid date alone gives "paid", and no dates give "formed".
    void statusFollowsTheDates_data()
    {
        QTest::addColumn<QString>("paid");
        QTest::addColumn<QString>("shipped");
        QTest::addColumn<QString>("status");
        QTest::addRow("no dates") << "" << "" << "formed";
        QTest::addRow("paid only") << "06.03.2024" << "" << "paid";
        QTest::addRow("shipped without paid") << "" << "07.03.2024" << "shipped";
        QTest::addRow("paid and shipped") << "06.03.2024" << "07.03.2024" << "shipped";
    }
    void statusFollowsTheDates()
    {
        QFETCH(QString, paid);
        QFETCH(QString, shipped);
        QFETCH(QString, status);
        // The brace order is url, formed, paid, shipped, the same order as the entries in
        // entriesRoundTripInOrder.
        const InvoiceEntry entry{QStringLiteral("u"), QStringLiteral("05.03.2024"), paid, shipped};
        QCOMPARE(invoiceStatus(entry), status);
        const ManagementRecord record = ManagementRecord::fromEntry(entry, QStringLiteral("doc"));
        QCOMPARE(record.status, status);
        // The status date is the one of its own status.
        const QString expectedDate = status == "formed" ? entry.formed : status == "paid" ? paid : shipped;
        QCOMPARE(record.statusDate(), expectedDate);
    }

    void entryDateText_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        QTest::addRow("day and month padded") << QDate(2024, 3, 5) << "05.03.2024";
        QTest::addRow("two-digit day and month") << QDate(2023, 12, 31) << "31.12.2023";
        QTest::addRow("leap day") << QDate(2024, 2, 29) << "29.02.2024";
        // The year is printed without padding, so year 987 gives "987" rather than "0987". Day and
        // month always get two digits.
        QTest::addRow("short year has no leading zeros") << QDate(987, 1, 2) << "02.01.987";
    }
    void entryDateText()
    {
        QFETCH(QDate, date);
        QFETCH(QString, text);
        QCOMPARE(lyra::entryDateText(date), text);
    }

    // Anything but a list reads as no entries, even a map that is itself a well-formed entry. Only
    // the elements of a list are checked.
    void readInvoicesField_data()
    {
        QTest::addColumn<QVariant>("field");
        QTest::addColumn<int>("count");
        const QVariantMap entry{{"url", "https://x/a"}, {"formed", "01.02.2024"}, {"paid", ""}, {"shipped", ""}};
        QTest::addRow("missing field") << QVariant() << 0;
        QTest::addRow("a text, not a list") << QVariant(QStringLiteral("oops")) << 0;
        QTest::addRow("a map, not a list") << QVariant(entry) << 0;
        QTest::addRow("empty list") << QVariant(QVariantList{}) << 0;
        QTest::addRow("two entries") << QVariant(QVariantList{entry, entry}) << 2;
    }
    void readInvoicesField()
    {
        QFETCH(QVariant, field);
        QFETCH(int, count);
        QCOMPARE(readInvoices(field).size(), count);
    }

    // Unlike a field of the wrong type, which just reads as empty, one bad element throws
    // InvoiceEntryError for the whole read, so no partial list comes back.
    void malformedEntryStopsTheRead_data()
    {
        QTest::addColumn<QVariant>("element");
        QTest::addRow("not a map") << QVariant(QStringLiteral("https://x/a"));
        QTest::addRow("url missing") << QVariant(QVariantMap{{"formed", "01.02.2024"}, {"paid", ""}, {"shipped", ""}});
        // The paid date must already be text: the number 3 is not converted. A null shipped date
        // is refused the same way rather than read as an empty text.
        QTest::addRow("paid not a text")
            << QVariant(QVariantMap{{"url", "u"}, {"formed", "01.02.2024"}, {"paid", 3}, {"shipped", ""}});
        QTest::addRow("shipped null")
            << QVariant(QVariantMap{{"url", "u"}, {"formed", "01.02.2024"}, {"paid", ""}, {"shipped", QVariant()}});
    }
    void malformedEntryStopsTheRead()
    {
        QFETCH(QVariant, element);
        QVERIFY_THROWS_EXCEPTION(InvoiceEntryError, readInvoices(QVariantList{element}));
    }

    void entriesRoundTripInOrder()
    {
        const QList<InvoiceEntry> entries{{"https://x/1", "01.02.2024", "", ""},
                                          {"https://x/2", "02.02.2024", "03.02.2024", ""},
                                          {"https://x/3", "04.02.2024", "", "05.02.2024"}};
        // invoicesField and readInvoices undo each other on these entries, order included.
        QCOMPARE(readInvoices(invoicesField(entries)), entries);

        // Each entry becomes one record, in the same order, and every record carries the given
        // document id. The second entry is paid but not shipped, so its status is "paid".
        const QList<ManagementRecord> records = managementRecords(entries, QStringLiteral("uid-7"));
        QCOMPARE(records.size(), 3);
        // The expected record holds the url, the status, then the entry's three date texts
        // unchanged, then the document id.
        QCOMPARE(records.at(1),
                 (ManagementRecord{"https://x/2", "paid", "02.02.2024", "03.02.2024", "", "uid-7"}));
        QCOMPARE(records.at(2).status, QStringLiteral("shipped"));
        QCOMPARE(records.at(2).documentId, QStringLiteral("uid-7"));
    }
};

QTEST_GUILESS_MAIN(TestInvoiceEntry)
#include "test_invoice_entry.moc"
