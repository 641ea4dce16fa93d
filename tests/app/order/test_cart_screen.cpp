// The cart screen's state on a real cart box: totals that follow every input,
// quantity limits, saved quantities, coupons and going on.

#include "screens/cart_screen.h"
#include "screens/cart_totals.h"
#include "core/utilities/amount.h"

#include "log_capture.h"
#include "order_fixture.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace lyra;
using lyra::testing::OrderFixture;

// Each slot builds its own OrderFixture, so every test starts from an empty cart in a fresh
// temporary folder.
class TestCartScreen : public QObject {
    Q_OBJECT
private slots:
    // Test mode sends QStandardPaths to test locations, so nothing the screens write reaches the
    // user's real folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void totalsFollowDeliveryAndAddress();
    void totalsFollowTheCart();
    void quantityLimits_data();
    void quantityLimits();
    void quantityChangeSurvivesRestart();
    void couponBackToNone();
    void deletingTheLastLineEmptiesTheCart();
    void goingOnAsksForSignIn();
};

void TestCartScreen::totalsFollowDeliveryAndAddress()
{
    OrderFixture f;
    f.addLine(QStringLiteral("Насос"), QStringLiteral("1000,00"));
    // forStore gets the fixture's store by pointer, so the fixture must outlive the state.
    CartScreenState state(OrderServices::forStore(&f.store()));

    // QTRY_COMPARE is used because the total appears only after the cart box is read, not in the
    // constructor. Amounts use a space between thousands and a comma before kopecks.
    QTRY_COMPARE(state.totalText(), QStringLiteral("1 000,00"));
    QCOMPARE(state.deliveryDisplayText(), QStringLiteral("0,00"));
    // With pick-up the free-delivery hint shows at a total of 1 000,00. totalsFollowTheCart
    // expects it hidden at 50 500,00.
    QVERIFY(state.showFreeDeliveryHint());
    QCOMPARE(state.deliveryText(), QStringLiteral("Самовывоз г.Москва 1я ул.Складская д.4"));

    state.setDelivery(true);
    // Delivery adds a 1 000,00 charge, so the 1 000,00 line plus delivery gives 2 000,00.
    QTRY_COMPARE(state.totalText(), QStringLiteral("2 000,00"));
    QCOMPARE(state.deliveryDisplayText(), QStringLiteral("1 000, 00"));
    QCOMPARE(state.deliveryCostText(), QStringLiteral("1 000,00"));
    // Until an address is typed, the delivery text is only the prefix.
    QCOMPARE(state.deliveryText(), deliveryPrefix());

    const QString typed = QStringLiteral("Казань, ул. Баумана 1");
    state.setAddressText(typed);
    QTRY_COMPARE(state.deliveryText(), deliveryPrefix() + typed);
    // customerDataArguments is the map handed to the buyer's details. Its texts must match what
    // the screen shows, and couponPercent is 0 when no coupon is chosen.
    const QVariantMap handed = state.customerDataArguments();
    QCOMPARE(handed.value("deliveryText").toString(), deliveryPrefix() + typed);
    QCOMPARE(handed.value("deliveryCostText").toString(), QStringLiteral("1 000,00"));
    QCOMPARE(handed.value("totalText").toString(), QStringLiteral("2 000,00"));
    QCOMPARE(handed.value("couponPercent").toInt(), 0);

    // Back to pick-up: no charge, the address no longer counts.
    state.setDelivery(false);
    QTRY_COMPARE(state.totalText(), QStringLiteral("1 000,00"));
    // The address typed earlier does not appear in the pick-up text.
    QCOMPARE(state.deliveryText(), pickupText());
}

void TestCartScreen::totalsFollowTheCart()
{
    OrderFixture f;
    CartScreenState state(OrderServices::forStore(&f.store()));
    QTRY_COMPARE(state.totalText(), QStringLiteral("0,00"));
    QVERIFY(state.empty());

    // The spy is attached before the line is added, so the change from empty to non-empty is
    // counted.
    QSignalSpy emptied(&state, &CartScreenState::emptyChanged);
    // A line added elsewhere (the catalogue screen) reaches the totals.
    f.addLine(QStringLiteral("Клапан"), QStringLiteral("50500"));
    QTRY_COMPARE(state.totalText(), QStringLiteral("50 500,00"));
    QVERIFY(!state.empty());
    QCOMPARE(emptied.count(), 1);
    QVERIFY(!state.showFreeDeliveryHint());
}

void TestCartScreen::quantityLimits_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("plus");
    QTest::addColumn<int>("expected");
    // Columns are start count, plus or minus, and expected count. The quantity stays between 1 and
    // 99, so minus at 1 and plus at 99 change nothing.
    QTest::addRow("minus at 1") << 1 << false << 1;
    QTest::addRow("plus at 99") << 99 << true << 99;
    QTest::addRow("plus at 98") << 98 << true << 99;
    QTest::addRow("minus at 2") << 2 << false << 1;
}

void TestCartScreen::quantityLimits()
{
    QFETCH(int, start);
    QFETCH(bool, plus);
    QFETCH(int, expected);

    OrderFixture f;
    // A second line with count 7 at price 1 checks that a change touches only the named line. For
    // start 98 with plus, the total goes from 7 + 980 = 987 to 7 + 990 = 997.
    f.addLine(QStringLiteral("Другой"), QStringLiteral("1"), 7);
    f.addLine(QStringLiteral("Фильтр"), QStringLiteral("10"), start);
    CartScreenState state(OrderServices::forStore(&f.store()));
    QTRY_COMPARE(state.totalText(), amountText(7 + 10.0 * start));

    if (plus)
        state.increment(QStringLiteral("Фильтр"));
    else
        state.decrement(QStringLiteral("Фильтр"));
    QTRY_COMPARE(state.getItemCount(QStringLiteral("Фильтр")), QString::number(expected));
    QTRY_COMPARE(state.totalText(), amountText(7 + 10.0 * expected));
    // The other line is untouched, and an unknown name has no count.
    QCOMPARE(state.getItemCount(QStringLiteral("Другой")), QStringLiteral("7"));
    // Lookup is by exact name: a lowercase spelling counts as unknown and gives an empty string.
    QCOMPARE(state.getItemCount(QStringLiteral("фильтр")), QString());
    // Row 1 of the lines model is the second line added. It must show the same count as
    // getItemCount.
    QCOMPARE(state.lines()->data(state.lines()->index(1), CartLinesModel::CountTextRole).toString(),
             QString::number(expected));
}

void TestCartScreen::quantityChangeSurvivesRestart()
{
    OrderFixture f;
    f.addLine(QStringLiteral("Насос"), QStringLiteral("100"));
    {
        // This state lives in its own scope so that it is destroyed before restart(). restart()
        // closes the boxes and replaces the BoxStore the state was built on.
        CartScreenState state(OrderServices::forStore(&f.store()));
        state.increment(QStringLiteral("Насос"));
        state.increment(QStringLiteral("Насос"));
        QTRY_COMPARE(state.totalText(), QStringLiteral("300,00"));
    }
    f.restart();
    CartScreenState state(OrderServices::forStore(&f.store()));
    // After the restart the count is read back from the cart file: 1 plus two increments is 3, and
    // 3 x 100 gives 300,00.
    QCOMPARE(state.getItemCount(QStringLiteral("Насос")), QStringLiteral("3"));
    QTRY_COMPARE(state.totalText(), QStringLiteral("300,00"));
}

void TestCartScreen::couponBackToNone()
{
    OrderFixture f;
    f.addLine(QStringLiteral("Насос"), QStringLiteral("10000"));
    CartScreenState state(OrderServices::forStore(&f.store()));
    QTRY_COMPARE(state.totalText(), QStringLiteral("10 000,00"));

    // LogCapture is created just before the switch, so only log lines from the coupon changes are
    // checked.
    LogCapture log;
    // handleSwitch takes the chip's label. "2%" sets couponPercent to 2 and takes 200 off 10 000,
    // which gives 9 800,00.
    state.handleSwitch(QStringLiteral("2%"));
    QCOMPARE(state.couponPercent(), 2);
    QCOMPARE(state.couponRowText(), QStringLiteral("-2%"));
    QTRY_COMPARE(state.totalText(), QStringLiteral("9 800,00"));
    QVERIFY(log.contains(QStringLiteral("------------ValueSwitched: 2%")));
    QVERIFY(log.contains(QStringLiteral("Coupon sale = 2")));

    state.handleSwitch(QStringLiteral("Без купона"));
    QCOMPARE(state.couponPercent(), 0);
    QCOMPARE(state.couponLabel(), QStringLiteral("Без купона"));
    QTRY_COMPARE(state.totalText(), QStringLiteral("10 000,00"));
    QVERIFY(log.contains(QStringLiteral("Coupon sale = 0")));
}

void TestCartScreen::deletingTheLastLineEmptiesTheCart()
{
    OrderFixture f;
    f.addLine(QStringLiteral("Насос"), QStringLiteral("100"));
    CartScreenState state(OrderServices::forStore(&f.store()));
    QTRY_COMPARE(state.totalText(), QStringLiteral("100,00"));

    // removeAt changes the state at once, so empty() and the row count are checked without
    // waiting. The total still needs QTRY.
    state.removeAt(0);
    QVERIFY(state.empty());
    QCOMPARE(state.lines()->rowCount(), 0);
    QTRY_COMPARE(state.totalText(), QStringLiteral("0,00"));
    // Out of range: nothing happens.
    state.removeAt(0);
    // Restarting reads the cart back from its file, which shows the removal was saved.
    f.restart();
    QCOMPARE(f.cart()->length(), 0);
}

void TestCartScreen::goingOnAsksForSignIn()
{
    OrderFixture f;
    bool signedIn = false;
    OrderServices services = OrderServices::forStore(&f.store());
    // The lambda captures signedIn by reference, so a later change to the local changes what the
    // state sees.
    services.isSignedIn = [&] { return signedIn; };
    CartScreenState state(services);
    QVERIFY(!state.signedIn());
    // A sign-in made after the screen was built is seen on the next press.
    signedIn = true;
    // isRegistered stands for the press on the go-on button. It reads the sign-in again instead of
    // keeping the value from construction.
    state.isRegistered();
    QVERIFY(state.signedIn());
}

QTEST_GUILESS_MAIN(TestCartScreen)
#include "test_cart_screen.moc"
