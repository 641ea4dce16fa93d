// The buyer's details: validation on the button only, the ten values handed
// to the document, and an issue that reports every failure and runs once.

#include "screens/customer_data.h"

#include "log_capture.h"
#include "order_fixture.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <QCoroTimer>

using namespace lyra;
using lyra::testing::OrderFixture;

namespace {

// Records what the issue hands on; the document and the account entry are
// fakes that can fail or wait.
struct Recorder {
    // Each InvoiceArguments handed to the document generator, in call order. Its size also numbers
    // the returned URL.
    QList<InvoiceArguments> generated;
    // Each URL passed to the account entry step, in call order.
    QStringList registered;
    // When not empty, the generator throws with this message instead of recording anything.
    QString failGenerate;
    // When not empty, the account entry step throws with this message instead of recording.
    QString failRegister;
    // Milliseconds the generator waits before it finishes. A value above 0 lets a second press
    // arrive while the first issue is still running.
    int generateDelayMs = 0;
};

// Both lambdas capture r by reference, so the Recorder must outlive the returned services and any
// state built from them.
OrderServices withRecorder(OrderFixture &f, Recorder &r)
{
    OrderServices s = OrderServices::forStore(&f.store());
    s.generatePdfInvoice = [&r](InvoiceArguments a) -> QCoro::Task<QString> {
        if (r.generateDelayMs > 0) {
            // A local QTimer awaited through QCoro suspends the coroutine without blocking the
            // event loop.
            QTimer timer;
            timer.start(r.generateDelayMs);
            co_await timer;
        }
        // The throw comes before the append, so a failed generation adds nothing to generated.
        if (!r.failGenerate.isEmpty())
            throw std::runtime_error(r.failGenerate.toStdString());
        r.generated.append(a);
        // The first call returns invoice-1, the URL that issueHandsOnTheTenValues expects to be
        // registered.
        co_return QStringLiteral("http://files/invoice-%1.pdf").arg(r.generated.size());
    };
    s.addDatabaseField = [&r](QString url) -> QCoro::Task<> {
        if (!r.failRegister.isEmpty())
            throw std::runtime_error(r.failRegister.toStdString());
        r.registered.append(url);
        co_return;
    };
    return s;
}

// Fills the four fields that validation requires, all with non-empty values.
void fillForm(CustomerDataState &state)
{
    state.setBuyer(QStringLiteral("ИП Соколов"));
    state.setInn(QStringLiteral("7700123456"));
    state.setAddress(QStringLiteral("123120, Москва"));
    state.setPhone(QStringLiteral("+7 900"));
}

} // namespace

class TestCustomerData : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void emptyFormIssuesNothing();
    void spacesPassValidation();
    void issueHandsOnTheTenValues();
    void issueFailures_data();
    void issueFailures();
    void oneIssueAtATime();
};

void TestCustomerData::emptyFormIssuesNothing()
{
    OrderFixture f;
    Recorder r;
    // No cart lines are added, because validation must stop the issue before the cart is used.
    CustomerDataState state(withRecorder(f, r));
    // No error before the button is pressed.
    QVERIFY(!state.buyerError() && !state.innError() && !state.addressError() && !state.phoneError());

    QSignalSpy issued(&state, &CustomerDataState::issued);
    // issueInvoice is run to its end, so the errors and busy are checked once the issue is over.
    runTask(state.issueInvoice());
    QVERIFY(state.buyerError() && state.innError() && state.addressError() && state.phoneError());
    QVERIFY(r.generated.isEmpty());
    QCOMPARE(issued.count(), 0);
    QVERIFY(!state.busy());

    // Typing clears nothing until the next press; then only the empty one stays.
    state.setBuyer(QStringLiteral("ООО Ромашка"));
    // An INN of one digit is accepted: the test expects an error only for an empty field.
    state.setInn(QStringLiteral("1"));
    state.setAddress(QStringLiteral("Москва"));
    QVERIFY(state.buyerError());
    runTask(state.issueInvoice());
    QVERIFY(!state.buyerError() && !state.innError() && !state.addressError());
    QVERIFY(state.phoneError());
    QVERIFY(r.generated.isEmpty());
}

void TestCustomerData::spacesPassValidation()
{
    OrderFixture f;
    f.addLine(QStringLiteral("Насос"), QStringLiteral("1000"));
    Recorder r;
    CustomerDataState state(withRecorder(f, r));
    // The total is set from outside, as the cart screen hands it on; the state is not expected to
    // compute it from the lines.
    state.setTotalText(QStringLiteral("1 000,00"));
    state.setBuyer(QStringLiteral(" "));
    state.setInn(QStringLiteral("  "));
    state.setAddress(QStringLiteral("   "));
    state.setPhone(QStringLiteral(" "));
    runTask(state.issueInvoice());
    QCOMPARE(r.generated.size(), 1);
    // The buyer line joins the raw values without trimming: buyer, ", ИНН ", INN, ", ", address,
    // ", тел: ", phone. That is why the one, two, three and one spaces reappear between the
    // separators.
    QCOMPARE(r.generated.first().buyerLine, QStringLiteral(" , ИНН   ,    , тел:  "));
}

void TestCustomerData::issueHandsOnTheTenValues()
{
    OrderFixture f;
    // Count 2 as left by the cart screen: the rows and the VAT follow it.
    f.addLine(QStringLiteral("Насос"), QStringLiteral("300"), 2, QStringLiteral("250"));
    f.addLine(QStringLiteral("Клапан"), QStringLiteral("400"), 1, QStringLiteral("300"));
    Recorder r;
    CustomerDataState state(withRecorder(f, r));
    state.setTotalText(QStringLiteral("1 000,00"));
    state.setDeliveryText(QStringLiteral("Самовывоз г.Москва 1я ул.Складская д.4"));
    state.setDeliveryCostText(QStringLiteral("0,00"));
    state.setCouponPercent(0);
    fillForm(state);

    LogCapture log;
    QSignalSpy issued(&state, &CustomerDataState::issued);
    runTask(state.issueInvoice());

    QCOMPARE(r.generated.size(), 1);
    const InvoiceArguments &a = r.generated.first();
    // With no coupon the coupon text is "0", not an empty string or "0%".
    QCOMPARE(a.couponText, QStringLiteral("0"));
    QCOMPARE(a.buyerLine, QStringLiteral("ИП Соколов, ИНН 7700123456, 123120, Москва, тел: +7 900"));
    QCOMPARE(a.deliveryText, QStringLiteral("Самовывоз г.Москва 1я ул.Складская д.4"));
    QCOMPARE(a.deliveryCostText, QStringLiteral("0,00"));
    QCOMPARE(a.totalText, QStringLiteral("1 000,00"));
    // (300 - 250) x 2 + (400 - 300) x 1; the coupon never reduces it.
    QCOMPARE(a.vatText, QStringLiteral("200,00"));
    // The words are made from the total text 1 000,00.
    QCOMPARE(a.amountInWords, QStringLiteral("Одна тысяча рублей 00 копеек"));
    QCOMPARE(a.dateText, QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    QCOMPARE(a.cartRows.size(), 2);
    // Column 2 of a cart row holds the quantity with its unit.
    QCOMPARE(a.cartRows.first().at(2), QStringLiteral("2 шт"));
    // The line count is the number of lines (2), not the number of pieces (3).
    QCOMPARE(a.lineCountText, QStringLiteral("2"));

    // The URL the generator returned is the one written to the account, and it is written once.
    QCOMPARE(r.registered, QStringList{QStringLiteral("http://files/invoice-1.pdf")});
    QCOMPARE(issued.count(), 1);
    QVERIFY(!state.busy());
    // The cart keeps its lines.
    QCOMPARE(f.cart()->length(), 2);

    // A coupon reaches the document with an en dash.
    state.setCouponPercent(3);
    runTask(state.issueInvoice());
    // For 3% the coupon text is an en dash (U+2013) followed by "3%".
    QCOMPARE(r.generated.last().couponText, QStringLiteral("\u20133%"));
}

void TestCustomerData::issueFailures_data()
{
    QTest::addColumn<QString>("totalText");
    QTest::addColumn<QString>("failGenerate");
    QTest::addColumn<QString>("failRegister");
    QTest::addColumn<int>("registered");

    // Columns are total text, generator error, entry error and expected registered count. Each row
    // must end in one failed signal and no issued signal.
    QTest::addRow("document not filed") << "1 000,00" << "upload refused" << "" << 0;
    // The account update is waited for: its failure is no success.
    QTest::addRow("entry not written") << "1 000,00" << "" << "PERMISSION_DENIED" << 0;
    // A total that is not an amount fails the issue in the same way a service error does.
    QTest::addRow("total not an amount") << "1 000,0x" << "" << "" << 0;
}

void TestCustomerData::issueFailures()
{
    QFETCH(QString, totalText);
    QFETCH(QString, failGenerate);
    QFETCH(QString, failRegister);
    QFETCH(int, registered);

    OrderFixture f;
    f.addLine(QStringLiteral("Насос"), QStringLiteral("1000"));
    Recorder r;
    r.failGenerate = failGenerate;
    r.failRegister = failRegister;
    CustomerDataState state(withRecorder(f, r));
    state.setTotalText(totalText);
    fillForm(state);

    QSignalSpy issued(&state, &CustomerDataState::issued);
    QSignalSpy failed(&state, &CustomerDataState::failed);
    runTask(state.issueInvoice());
    QCOMPARE(issued.count(), 0);
    QCOMPARE(failed.count(), 1);
    // Every failure path must emit failed exactly once, with a message that begins with the same
    // fixed prefix. errorText keeps that message.
    QVERIFY(failed.first().first().toString().startsWith(QStringLiteral("Не удалось сформировать счет")));
    QCOMPARE(state.errorText(), failed.first().first().toString());
    // registered is 0 in every row: a failure at either step leaves no entry recorded.
    QCOMPARE(r.registered.size(), registered);
    // The screen keeps its input and can issue again.
    QVERIFY(!state.busy());
    QCOMPARE(state.buyer(), QStringLiteral("ИП Соколов"));
}

void TestCustomerData::oneIssueAtATime()
{
    OrderFixture f;
    f.addLine(QStringLiteral("Насос"), QStringLiteral("1000"));
    Recorder r;
    // The 50 ms generator delay keeps the first issue running while the second press comes.
    r.generateDelayMs = 50;
    CustomerDataState state(withRecorder(f, r));
    state.setTotalText(QStringLiteral("1 000,00"));
    fillForm(state);

    QSignalSpy busy(&state, &CustomerDataState::busyChanged);
    QSignalSpy issued(&state, &CustomerDataState::issued);
    // issue() starts the issue without waiting for it, so busy can be checked while it runs.
    state.issue();
    QVERIFY(state.busy());
    state.issue(); // a second press while the first runs
    QTRY_COMPARE(issued.count(), 1);
    QVERIFY(!state.busy());
    // busyChanged fires twice, once on at the start and once off at the end. The dropped second
    // press adds no change.
    QCOMPARE(busy.count(), 2);
    QCOMPARE(r.generated.size(), 1);
    QCOMPARE(r.registered.size(), 1);
}

QTEST_GUILESS_MAIN(TestCustomerData)
#include "test_customer_data.moc"
