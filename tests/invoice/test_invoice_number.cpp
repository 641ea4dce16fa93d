// The invoice number and the names made from it.

#include "invoice/invoice_number.h"

#include <QSet>
#include <QTest>

using namespace lyra::invoice;

class TestInvoiceNumber : public QObject {
    Q_OBJECT

private slots:
    void drawnNumbersHaveNineDigits()
    {
        QSet<qint64> seen;
        for (int i = 0; i < 2000; ++i) {
            const qint64 n = drawInvoiceNumber();
            QVERIFY2(n >= 100000000 && n <= 999999999, qPrintable(QString::number(n)));
            seen.insert(n);
        }
        // Drawn anew each time, not a fixed or slowly moving value.
        QVERIFY(seen.size() > 1990);
    }

    void namesCarryTheNumber()
    {
        QCOMPARE(invoiceReference(123456789), QStringLiteral("ГКП1-123456789"));
        QCOMPARE(invoiceFileName(123456789), QStringLiteral("Счет ГКП1-123456789"));
    }
};

QTEST_GUILESS_MAIN(TestInvoiceNumber)
#include "test_invoice_number.moc"
