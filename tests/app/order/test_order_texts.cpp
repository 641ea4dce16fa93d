// The cart totals and the texts an invoice issue derives, checked against the
// worked cases of the order path.

#include "screens/cart_totals.h"
#include "screens/issue_texts.h"
#include "core/utilities/amount.h"

#include <QTest>

using namespace lyra;

// Checks the order path's pure helpers against fixed cases: computeCartTotals for free delivery,
// the hint and the formatted total; the delivery text with a typed address; couponPercentOf for
// the coupon labels; the invoice text helpers; and amountInWords, including its exception on
// malformed input. Data-driven slots pair a _data table with a slot that fetches its columns by
// name, so each row runs as its own case. No state is shared between slots, and each call gets
// fresh arguments.
class TestOrderTexts : public QObject {
    Q_OBJECT
private slots:
    void totals_data();
    void totals();
    void deliveryTextCarriesTheTypedAddress();
    void couponPercentOfLabel_data();
    void couponPercentOfLabel();
    void issueTexts();
    void amountInWords_data();
    void amountInWords();
    void amountInWordsRefusesANonAmount();
};

void TestOrderTexts::totals_data()
{
    // Column names must match the QFETCH names in totals(). "free" is whether delivery costs
    // nothing, "hint" is whether the free-delivery hint shows, and "total" is the expected text,
    // with a space between thousands and a comma before kopecks.
    QTest::addColumn<double>("sum");
    QTest::addColumn<bool>("pickup");
    QTest::addColumn<int>("percent");
    QTest::addColumn<bool>("free");
    QTest::addColumn<bool>("hint");
    QTest::addColumn<QString>("total");

    QTest::addRow("pick-up below threshold") << 1000.0 << true << 0 << true << true << "1 000,00";
    // Delivery adds 1 000,00 when it is not free: 1000 + 1000 gives 2 000,00.
    QTest::addRow("delivery charged") << 1000.0 << false << 0 << false << true << "2 000,00";
    // Free by the sum before the coupon, hint by the total after it.
    QTest::addRow("50 500 with 3%% and delivery") << 50500.0 << false << 3 << true << true << "48 985,00";
    // At 49 999,99 the sum misses free delivery, but the 1 000 fee lifts the total to 50 999,99,
    // past 50 000, so no hint shows.
    QTest::addRow("49 999,99 with delivery") << 49999.99 << false << 0 << false << false << "50 999,99";
    // 50 000 itself already counts as free, and a total of 50 000,00 hides the hint, so the bound
    // is inclusive on both checks.
    QTest::addRow("exactly at the threshold") << 50000.0 << false << 0 << true << false << "50 000,00";
    QTest::addRow("empty cart") << 0.0 << true << 0 << true << true << "0,00";
    // An empty cart with delivery still pays the fee, and the 2% coupon takes nothing off the fee:
    // 0 plus 1 000 gives 1 000,00.
    QTest::addRow("empty cart with delivery") << 0.0 << false << 2 << false << true << "1 000,00";
    // The coupon is taken off the sum and rounded to two places: 1234.5 × 0.98 = 1209.81.
    QTest::addRow("2%% of an odd sum") << 1234.5 << true << 2 << true << true << "1 209,81";
    QTest::addRow("unreadable price") << 999999999.0 << true << 0 << true << false << "999 999 999,00";
}

void TestOrderTexts::totals()
{
    QFETCH(double, sum);
    QFETCH(bool, pickup);
    QFETCH(int, percent);
    QFETCH(bool, free);
    QFETCH(bool, hint);
    QFETCH(QString, total);

    // The address is empty here, so on delivery deliveryText must equal the bare prefix with
    // nothing after it.
    const CartTotals t = computeCartTotals(sum, pickup, QString(), percent);
    QCOMPARE(t.freeDelivery, free);
    QCOMPARE(t.showFreeDeliveryHint, hint);
    QCOMPARE(t.totalText, total);
    QCOMPARE(t.deliveryText, pickup ? pickupText() : deliveryPrefix());
}

void TestOrderTexts::deliveryTextCarriesTheTypedAddress()
{
    // The leading and trailing spaces check that the typed address is appended untrimmed.
    const QString typed = QStringLiteral("  Казань, ул. Баумана 1 ");
    QCOMPARE(computeCartTotals(10, false, typed, 0).deliveryText,
             QStringLiteral("До ближайшего пункта выдачи по адресу — ") + typed);
    // The em dash with a space on each side.
    QVERIFY(deliveryPrefix().endsWith(QStringLiteral(" \u2014 ")));
    // On pickup the typed address is ignored and the fixed pickup text comes back.
    QCOMPARE(computeCartTotals(10, true, typed, 0).deliveryText,
             QStringLiteral("Самовывоз г.Москва 1я ул.Складская д.4"));
}

void TestOrderTexts::couponPercentOfLabel_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("percent");
    // The label must match exactly; a label outside the known set, such as "4%", gives 0 rather
    // than a parsed number.
    QTest::addRow("none") << "Без купона" << 0;
    QTest::addRow("1") << "1%" << 1;
    QTest::addRow("2") << "2%" << 2;
    QTest::addRow("3") << "3%" << 3;
    QTest::addRow("unknown") << "4%" << 0;
}

void TestOrderTexts::couponPercentOfLabel()
{
    QFETCH(QString, label);
    QFETCH(int, percent);
    QCOMPARE(couponPercentOf(label), percent);
}

void TestOrderTexts::issueTexts()
{
    // Spaces alone are kept exactly as typed.
    QCOMPARE(buyerLine(QStringLiteral("ИП Иванов"), QStringLiteral("7700"), QStringLiteral("  "),
                       QStringLiteral("+7 900")),
             QStringLiteral("ИП Иванов, ИНН 7700,   , тел: +7 900"));
    // A zero coupon gives a bare "0" with no dash or percent sign, while other percents get a
    // leading dash and a trailing %.
    QCOMPARE(couponText(0), QStringLiteral("0"));
    QCOMPARE(couponText(2), QStringLiteral("\u20132%"));
    QCOMPARE(couponText(3), QStringLiteral("–3%"));
    // cutKopeika gives the two kopeck digits: 51234.5 yields "50", and a whole 1000 yields "00".
    QCOMPARE(cutKopeika(51234.5), QStringLiteral("50"));
    QCOMPARE(cutKopeika(1000), QStringLiteral("00"));
    // Day and month are padded to two digits and joined with dots.
    QCOMPARE(getCurrentDate(QDate(2024, 3, 5)), QStringLiteral("05.03.2024"));
    QCOMPARE(getCurrentDate(QDate(2025, 12, 31)), QStringLiteral("31.12.2025"));
}

void TestOrderTexts::amountInWords_data()
{
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("words");
    // Rubles are spelled out, with the noun in the form the number calls for, while kopecks stay
    // as two digits; 0,99 starts from "Ноль".
    QTest::addRow("1 000,00") << "1 000,00" << "Одна тысяча рублей 00 копеек";
    QTest::addRow("51 234,50") << "51 234,50"
                               << "Пятьдесят одна тысяча двести тридцать четыре рубля 50 копеек";
    QTest::addRow("0,99") << "0,99" << "Ноль рублей 99 копеек";
}

void TestOrderTexts::amountInWords()
{
    QFETCH(QString, total);
    QFETCH(QString, words);
    QCOMPARE(lyra::amountInWords(total), words);
}

void TestOrderTexts::amountInWordsRefusesANonAmount()
{
    // Text that is not an amount in this format makes amountInWords throw AmountTextError instead
    // of returning words.
    QVERIFY_THROWS_EXCEPTION(AmountTextError, lyra::amountInWords(QStringLiteral("12 34x")));
}

QTEST_GUILESS_MAIN(TestOrderTexts)
#include "test_order_texts.moc"
