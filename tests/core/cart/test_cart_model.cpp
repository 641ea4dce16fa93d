// CartModel on a real box store in a temporary directory: one line per full
// name (also under overlapping adds), totals, invoice rows, debug lines, and
// quantities that survive a reopen only when saved.

#include "core/models/cart_item_adapter.h"
#include "core/models/cart_model.h"
#include "core/store/box_store.h"

#include "coro_test.h"
#include "log_capture.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace lyra;

namespace {

// One cart line for fill to create. Both price texts go in exactly as written, so tests can feed
// odd or unreadable prices. A count of 1 means setCount is not called.
struct Line {
    QString priceWithVat;
    QString price;
    int count = 1;
    QString deliveryTerm = QStringLiteral("5");
};

// Builds a catalogue item with only the cells the cart reads filled: 0 the date, 1 the article, 4
// the full name, 5 the price, 6 the price with VAT and 9 the delivery term. The other cells keep
// their default.
Hardware item(const QString &name, const QString &article = QStringLiteral("A-1"),
              const QString &priceWithVat = QStringLiteral("100"), const QString &price = QStringLiteral("80"),
              const QString &deliveryTerm = QStringLiteral("5"))
{
    Hardware::Fields fields;
    fields[0] = QStringLiteral("01.12.2026");
    fields[1] = article;
    fields[4] = name;
    fields[5] = price;
    fields[6] = priceWithVat;
    fields[9] = deliveryTerm;
    return Hardware(fields);
}

} // namespace

// Lets QList<Line> serve as a data column in totals_data.
Q_DECLARE_METATYPE(QList<Line>)

class TestCartModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void openCartRegistersCodecOnlyWhenMissing();
    void addingAnItemTwiceKeepsOneLine();
    void overlappingAddsOfOneItemAddOneLine();
    void totals_data();
    void totals();
    void cartListRows();
    void cartListFailsWithoutAmountText();
    void countChangedInMemoryIsNotSaved();
    void setCountSurvivesReopen();
    void setCountRejectsUnknownLines();

private:
    // Fills the cart of the current store with the given lines.
    void fill(const QList<Line> &lines);
    // Closes the cart and opens it again from the file in a fresh store.
    store::Box *reopen();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<store::BoxStore> m_store;
};

void TestCartModel::initTestCase()
{
    // Switches QStandardPaths to its test locations, so path lookups made during the tests stay
    // out of the user's own directories.
    QStandardPaths::setTestModeEnabled(true);
}

// Every test gets a fresh directory and store, so no cart carries over from one test to the next.
void TestCartModel::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_store = std::make_unique<store::BoxStore>();
    m_store->initialise(m_dir->path());
}

// The cart box is closed through the store while both still exist. Then the store is dropped, and
// only after it the directory that holds its files.
void TestCartModel::cleanup()
{
    if (m_store && m_store->isOpen(QStringLiteral("cart")))
        runTask(m_store->box<CartItem>(QStringLiteral("cart"))->close());
    m_store.reset();
    m_dir.reset();
}

// Each line gets its own name "Item i" and article "A-i", so every add makes a new line and the
// loop index i is that line's position for setCount.
void TestCartModel::fill(const QList<Line> &lines)
{
    CartModel model(*m_store);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line &line = lines.at(i);
        runTask(model.addToCart(item(QStringLiteral("Item %1").arg(i), QStringLiteral("A-%1").arg(i),
                                     line.priceWithVat, line.price, line.deliveryTerm)));
        if (line.count != 1)
            runTask(model.setCount(i, line.count));
    }
}

// The old store is replaced, not reused, so the returned box holds only what was written to the
// file. Counts that were set only in memory are lost.
store::Box *TestCartModel::reopen()
{
    runTask(m_store->box<CartItem>(QStringLiteral("cart"))->close());
    m_store = std::make_unique<store::BoxStore>();
    m_store->initialise(m_dir->path());
    return runTask(CartModel(*m_store).openCart());
}

// The first openCart registers the CartItem codec and creates cart.vesk. A second call returns the
// same box pointer instead of opening again.
void TestCartModel::openCartRegistersCodecOnlyWhenMissing()
{
    QVERIFY(!m_store->isCodecRegistered(CartItemAdapter::TypeId));
    CartModel model(*m_store);
    store::Box *box = runTask(model.openCart());
    QVERIFY(m_store->isCodecRegistered(CartItemAdapter::TypeId));
    QCOMPARE(box->name(), QStringLiteral("cart"));
    QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("cart.vesk"))));
    QCOMPARE(runTask(model.openCart()), box);

    // Start-up registers the codec itself; the model must not register again.
    runTask(box->close());
    // A store whose codec is already registered, as at start-up, must still let a model open the
    // cart.
    store::BoxStore other;
    other.initialise(m_dir->path());
    other.registerCodec(std::make_shared<CartItemAdapter>());
    store::Box *reopened = runTask(CartModel(other).openCart());
    QCOMPARE(reopened->name(), QStringLiteral("cart"));
    runTask(reopened->close());
}

// Adding an existing full name again neither adds a line nor changes its count. The same name in
// other letter case is a separate line, and it keeps the item's date cell.
void TestCartModel::addingAnItemTwiceKeepsOneLine()
{
    LogCapture log;
    CartModel model(*m_store);
    runTask(model.addToCart(item(QStringLiteral("Насос ЦН-1"), QStringLiteral("A-1"))));
    store::Box *box = runTask(model.openCart());
    // The count is set on the record directly, so the next add can show that it leaves the 3
    // alone.
    box->records<CartItem>().first()->setCount(3);

    runTask(model.addToCart(item(QStringLiteral("Насос ЦН-1"), QStringLiteral("A-1"))));
    runTask(model.addToCart(item(QStringLiteral("насос цн-1"), QStringLiteral("B-2"))));

    const auto lines = box->records<CartItem>();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0)->count(), 3); // the existing line keeps its count
    QCOMPARE(lines.at(1)->nameFull(), QStringLiteral("насос цн-1")); // names compare exactly
    QCOMPARE(lines.at(1)->count(), 1);
    QCOMPARE(lines.at(1)->field(0), QStringLiteral("01.12.2026"));

    // hasDuplicate compares whole names exactly, so a trailing space finds no match.
    QVERIFY(runTask(model.hasDuplicate(QStringLiteral("Насос ЦН-1"))));
    QVERIFY(!runTask(model.hasDuplicate(QStringLiteral("Насос ЦН-1 "))));

    const QString one = QStringLiteral("CartItem Article: A-1, NameFull: Насос ЦН-1");
    const QString two = QStringLiteral("CartItem Article: B-2, NameFull: насос цн-1");
    // Each add, the duplicate one included, logs the whole cart as it stands after the call, with
    // the lines separated by a comma and a space.
    QCOMPARE(log.lines(), (QStringList{
                              QStringLiteral("Add to cart: (") + one + QLatin1Char(')'),
                              QStringLiteral("Add to cart: (") + one + QLatin1Char(')'),
                              QStringLiteral("Add to cart: (") + one + QStringLiteral(", ") + two + QLatin1Char(')'),
                          }));
}

void TestCartModel::overlappingAddsOfOneItemAddOneLine()
{
    // The cart is not open yet, so all four calls are suspended in the same
    // open and resume one after another once it ends; two models share the
    // cart, as two screens do.
    CartModel first(*m_store);
    CartModel second(*m_store);
    auto a = first.addToCart(item(QStringLiteral("Кабель")));
    auto b = second.addToCart(item(QStringLiteral("Кабель")));
    auto c = first.addToCart(item(QStringLiteral("Шкаф")));
    auto d = second.addToCart(item(QStringLiteral("Кабель")));
    runTask(std::move(a));
    runTask(std::move(b));
    runTask(std::move(c));
    runTask(std::move(d));

    store::Box *box = runTask(first.openCart());
    QStringList names;
    for (const auto &line : box->records<CartItem>())
        names.append(line->nameFull());
    // Only the first Кабель and the Шкаф remain, in the order their adds ran.
    QCOMPARE(names, (QStringList{QStringLiteral("Кабель"), QStringLiteral("Шкаф")}));

    // The guard is released: once the line is gone the item can come back.
    runTask(box->removeAt(0));
    runTask(first.addToCart(item(QStringLiteral("Кабель"))));
    // Removing Кабель leaves Шкаф alone, and the new add appends after it, so the length is back
    // to 2 with Кабель last.
    QCOMPARE(box->length(), 2);
    QCOMPARE(box->records<CartItem>().last()->nameFull(), QStringLiteral("Кабель"));

    // Nothing duplicated reached the file either.
    box = reopen();
    QCOMPARE(box->length(), 2);
}

// sum is the total of price with VAT times count, and nds the total of (price with VAT minus
// price) times count. Comma and point both work as the decimal separator, surrounding blanks are
// ignored, and text that does not read counts as 999999999. Example: 100,00×2 + 50.5×1 = 250.5 and
// (100−80)×2 + (50.5−40)×1 = 50.5.
void TestCartModel::totals_data()
{
    QTest::addColumn<QList<Line>>("lines");
    QTest::addColumn<double>("sum");
    QTest::addColumn<double>("nds");
    QTest::addRow("empty cart") << QList<Line>{} << 0.0 << 0.0;
    QTest::addRow("comma and point prices")
        << QList<Line>{{"100,00", "80", 2}, {"50.5", "40", 1}} << 250.5 << 50.5;
    QTest::addRow("white space around a price") << QList<Line>{{" 12,5\t", "10 ", 2}} << 25.0 << 5.0;
    QTest::addRow("exponent price") << QList<Line>{{"1,5e2", "1e2", 1}} << 150.0 << 50.0;
    // The unreadable price with VAT counts as 999999999 twice in the sum. The second line adds 10
    // to the sum and 10−8 = 2 to nds.
    QTest::addRow("unreadable price with VAT")
        << QList<Line>{{QStringLiteral("по запросу"), "40", 2}, {"10", "8", 1}}
        << 999999999.0 * 2 + 10 << (999999999.0 - 40) * 2 + 2;
    // An unreadable plain price drives nds far below zero: 100 − 999999999.
    QTest::addRow("unreadable price") << QList<Line>{{"100", "", 1}} << 100.0 << 100.0 - 999999999.0;
    // Both prices fail alike, so nds is 999999999 − 999999999 = 0.
    QTest::addRow("space inside a price does not read")
        << QList<Line>{{"1 000", "1 000", 1}} << 999999999.0 << 0.0;
}

void TestCartModel::totals()
{
    QFETCH(QList<Line>, lines);
    QFETCH(double, sum);
    QFETCH(double, nds);
    fill(lines);
    // A new model on the same store reads what fill wrote.
    CartModel model(*m_store);
    QCOMPARE(runTask(model.sum()), sum);
    QCOMPARE(runTask(model.nds()), nds);
}

void TestCartModel::cartListRows()
{
    fill({{"1234,5", "1000", 3, "10"},
          {"99.995", "90", 1, QStringLiteral("По запросу")},
          {"abc", "1", 2, ""},
          {"500000", "400000", 2, QStringLiteral("по запросу")}});
    const QList<QStringList> rows = runTask(CartModel(*m_store).cartList());
    // Each row holds the position counted from 1, the name, the count with "шт", the unit price
    // with VAT, the line total, and the term. Amounts are grouped with blanks, with a comma and
    // two decimals: 1234,5 × 3 gives "3 703,50", and 99.995 rounds to "100,00". The third line's
    // price with VAT does not read, so its row shows the plain price 1, and 2,00 for two. "р.д."
    // is added to every term except the exact "По запросу", so the empty term gives " р.д." and
    // lower-case "по запросу" gets the suffix.
    const QList<QStringList> expected{
        {"1", "Item 0", QStringLiteral("3 шт"), "1 234,50", "3 703,50", QStringLiteral("10 р.д.")},
        {"2", "Item 1", QStringLiteral("1 шт"), "100,00", "100,00", QStringLiteral("По запросу")},
        {"3", "Item 2", QStringLiteral("2 шт"), "1,00", "2,00", QStringLiteral(" р.д.")},
        {"4", "Item 3", QStringLiteral("2 шт"), "500 000,00", "1 000 000,00",
         QStringLiteral("по запросу р.д.")},
    };
    QCOMPARE(rows, expected);

    // A store that was never filled lists no rows. Listing still opens the cart box, so it is
    // closed here before the store goes.
    store::BoxStore empty;
    QTemporaryDir dir;
    empty.initialise(dir.path());
    CartModel emptyModel(empty);
    QVERIFY(runTask(emptyModel.cartList()).isEmpty());
    runTask(empty.box<CartItem>(QStringLiteral("cart"))->close());
}

void TestCartModel::cartListFailsWithoutAmountText()
{
    // A price beyond the range of doubles reads as infinity, which has no
    // amount text; the rows fail instead of printing a wrong figure.
    fill({{"1e400", "1", 1}});
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, runTask(CartModel(*m_store).cartList()));
}

// Setting the count on the record changes the sum and the rows at once but writes nothing. The
// count reaches the file only through CartModel::setCount, as the next test shows.
void TestCartModel::countChangedInMemoryIsNotSaved()
{
    fill({{"10", "8", 1}});
    CartModel model(*m_store);
    store::Box *box = runTask(model.openCart());
    box->records<CartItem>().first()->setCount(5);
    QCOMPARE(runTask(model.sum()), 50.0);
    QCOMPARE(runTask(model.cartList()).first().at(2), QStringLiteral("5 шт"));

    box = reopen();
    QCOMPARE(box->records<CartItem>().first()->count(), 1);
}

void TestCartModel::setCountSurvivesReopen()
{
    fill({{"10", "8", 1}, {"20", "15", 1}, {"30", "20", 1}});
    CartModel model(*m_store);
    store::Box *box = runTask(model.openCart());

    // The index overload changes the count in memory before its write finishes, so readers see 7
    // while the task is still pending.
    auto pending = model.setCount(1, 7);
    QCOMPARE(box->records<CartItem>().at(1)->count(), 7); // seen before the write ends
    runTask(std::move(pending));
    // The overload that takes a record changes that line. The sum is then 10×1 + 20×7 + 30×99 = 10
    // + 140 + 2970.
    runTask(model.setCount(box->records<CartItem>().at(2), 99));
    QCOMPARE(runTask(model.sum()), 10.0 + 140.0 + 2970.0);

    box = reopen();
    QList<int> counts;
    QStringList names;
    for (const auto &line : box->records<CartItem>()) {
        counts.append(line->count());
        names.append(line->nameFull());
    }
    QCOMPARE(counts, (QList<int>{1, 7, 99}));
    QCOMPARE(names, (QStringList{"Item 0", "Item 1", "Item 2"}));
}

// Indexes past the end or below zero throw std::out_of_range. A record with the same name as the
// cart's line, but not taken from the box, throws StoreError, so a record must be one of the box's
// own. No failed call changes the stored count.
void TestCartModel::setCountRejectsUnknownLines()
{
    fill({{"10", "8", 1}});
    CartModel model(*m_store);
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, runTask(model.setCount(1, 2)));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, runTask(model.setCount(-1, 2)));
    const auto stranger = CartItem::fromHardware(item(QStringLiteral("Item 0")));
    QVERIFY_THROWS_EXCEPTION(store::StoreError, runTask(model.setCount(stranger, 2)));
    QCOMPARE(runTask(model.openCart())->records<CartItem>().first()->count(), 1);
}

QTEST_GUILESS_MAIN(TestCartModel)
#include "test_cart_model.moc"
