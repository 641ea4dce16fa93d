// The catalogue screen's state on a real box store: the list of the latest
// search, one selection flag per row without limit, the button texts that
// follow the cart, adding once per name, and the refresh check's ends.

#include "screens/home_screen.h"

#include "order_fixture.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <QCoroTimer>

using namespace lyra;
using lyra::testing::OrderFixture;
using lyra::testing::makeItem;

namespace {

// Opens the "data" box, clears it and adds one record per name, all with the same prices and the
// given date. The clear lets a later call replace the catalogue, as the download fake does.
void fillCatalogue(OrderFixture &f, const QStringList &names, const QString &date = QStringLiteral("01.12.2026"))
{
    store::Box *data = runTask(f.store().openBox<Hardware>(QStringLiteral("data")));
    runTask(data->clear());
    QList<store::Value> values;
    for (const QString &name : names)
        values.append(store::RecordPtr(makeItem(name, QStringLiteral("100"), QStringLiteral("80"), date)));
    runTask(data->addAll(values));
}

QString button(HomeScreenState &state, int row)
{
    // Returns the button text the way the list delegate reads it, through ButtonTextRole.
    return state.items()->data(state.items()->index(row), HardwareListModel::ButtonTextRole).toString();
}

bool selected(HomeScreenState &state, int row)
{
    // Returns the per-row press flag, read through SelectedRole.
    return state.items()->data(state.items()->index(row), HardwareListModel::SelectedRole).toBool();
}

// Refresh outcomes a test can choose.
OrderServices withRefresh(OrderFixture &f, std::function<QCoro::Task<bool>(std::function<OrderServices::Items()>,
                                                                           DownloadProgress)> refresh)
{
    OrderServices s = OrderServices::forStore(&f.store());
    // Only the refresh is swapped. Search and the cart keep the store-backed services from
    // forStore.
    s.refreshCatalogue = std::move(refresh);
    return s;
}

// A refresh that returns false at once: nothing new was downloaded, so the screen keeps the stored
// list.
QCoro::Task<bool> current(std::function<OrderServices::Items()>, DownloadProgress)
{
    co_return false;
}

} // namespace

class TestHomeScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void flagsCoverEveryRow();
    void buttonText_data();
    void buttonText();
    void addingPutsOneLineInTheCart();
    void itemAlreadyInCartIsNotAddedAgain();
    void searchClearsFlagsButNotCartTexts();
    void refreshFailureShowsTheStoredList();
    void refreshDownloadShowsTheNewList();
    void refreshSeesTheStoredListWhenTheBoxLoadsSlowly();
    void itemWindowRows();
    void progressText_data();
    void progressText();
};

void TestHomeScreen::flagsCoverEveryRow()
{
    HardwareListModel model;
    QList<std::shared_ptr<Hardware>> items;
    const auto shared = makeItem(QStringLiteral("x"));
    // All 100 000 rows share one item pointer, since only the row count matters here. A flag on
    // the last row shows the flags grow with the list.
    for (int i = 0; i < 100000; ++i)
        items.append(shared);
    model.setItems(items);
    model.setCartNames(QSet<QString>());
    QCOMPARE(model.rowCount(), 100000);
    model.setSelected(99999);
    QVERIFY(model.isSelected(99999));
    QVERIFY(model.data(model.index(99999), HardwareListModel::SelectedRole).toBool());
    // Flags are per row: setting row 99999 leaves row 80000 clear.
    QVERIFY(!model.isSelected(80000));
    // A new list clears every flag.
    model.setItems(items);
    QVERIFY(!model.isSelected(99999));
}

void TestHomeScreen::buttonText_data()
{
    QTest::addColumn<bool>("cartKnown");
    QTest::addColumn<bool>("inCart");
    QTest::addColumn<bool>("flagged");
    QTest::addColumn<QString>("text");
    // Columns are cart read, name in cart, row pressed and expected text. The text with a trailing
    // space means the item is in the cart. The text without it means pressed, or cart not yet
    // known.
    QTest::addRow("cart not read yet") << false << false << false << "ДОБАВЛЕН";
    QTest::addRow("not in cart") << true << false << false << "ДОБАВИТЬ";
    QTest::addRow("pressed, add pending") << true << false << true << "ДОБАВЛЕН";
    QTest::addRow("in cart") << true << true << false << "ДОБАВЛЕН ";
    QTest::addRow("pressed and in cart") << true << true << true << "ДОБАВЛЕН ";
}

void TestHomeScreen::buttonText()
{
    QFETCH(bool, cartKnown);
    QFETCH(bool, inCart);
    QFETCH(bool, flagged);
    QFETCH(QString, text);

    HardwareListModel model;
    model.setItems({makeItem(QStringLiteral("Насос"))});
    // Skipping setCartNames leaves the cart unknown, and the table expects that to read as added.
    if (cartKnown)
        model.setCartNames(inCart ? QSet<QString>{QStringLiteral("Насос")} : QSet<QString>());
    if (flagged)
        model.setSelected(0);
    QCOMPARE(model.buttonText(0), text);
    // buttonText and the role must give the same string.
    QCOMPARE(model.data(model.index(0), HardwareListModel::ButtonTextRole).toString(), text);
}

void TestHomeScreen::addingPutsOneLineInTheCart()
{
    OrderFixture f;
    fillCatalogue(f, {QStringLiteral("Насос"), QStringLiteral("Клапан")});
    HomeScreenState state(withRefresh(f, current));
    // start reads the catalogue and runs the refresh. The row count and loading are polled because
    // both settle later.
    state.start();
    QTRY_COMPARE(state.items()->rowCount(), 2);
    QTRY_VERIFY(!state.loading());
    QCOMPARE(button(state, 1), QStringLiteral("ДОБАВИТЬ"));

    state.addToCart(1);
    // The flag is set at once on the press, before the cart write ends.
    QVERIFY(selected(state, 1));
    QTRY_COMPARE(button(state, 1), QStringLiteral("ДОБАВЛЕН "));
    QCOMPARE(f.cart()->length(), 1);
    const auto line = f.cart()->records<CartItem>().first();
    QCOMPARE(line->nameFull(), QStringLiteral("Клапан"));
    // A new line takes the catalogue name and starts at count 1.
    QCOMPARE(line->count(), 1);

    state.addToCart(1);
    // The second press on the same row gets time to act, and the cart must still hold one line.
    QTest::qWait(20);
    QCOMPARE(f.cart()->length(), 1);
    // Row 0 was never pressed and is not in the cart, so it still offers to add.
    QCOMPARE(button(state, 0), QStringLiteral("ДОБАВИТЬ"));
}

void TestHomeScreen::itemAlreadyInCartIsNotAddedAgain()
{
    OrderFixture f;
    fillCatalogue(f, {QStringLiteral("Насос")});
    // The line is written before the screen starts, like a cart left from an earlier run, with
    // count 4.
    f.addLine(QStringLiteral("Насос"), QStringLiteral("100"), 4);
    HomeScreenState state(withRefresh(f, current));
    state.start();
    QTRY_COMPARE(state.items()->rowCount(), 1);
    // After a restart: red (no flag) but it reads "in the cart".
    QCOMPARE(button(state, 0), QStringLiteral("ДОБАВЛЕН "));
    QVERIFY(!selected(state, 0));

    state.addToCart(0);
    QTest::qWait(20);
    QCOMPARE(f.cart()->length(), 1);
    // The press neither adds a second line nor resets the count of 4.
    QCOMPARE(f.cart()->records<CartItem>().first()->count(), 4);
    QVERIFY(!selected(state, 0));

    // A line deleted on the cart screen turns the button back.
    runTask(f.cart()->removeAt(0));
    QTRY_COMPARE(button(state, 0), QStringLiteral("ДОБАВИТЬ"));
}

void TestHomeScreen::searchClearsFlagsButNotCartTexts()
{
    OrderFixture f;
    fillCatalogue(f, {QStringLiteral("Насос ЦН-1"), QStringLiteral("Клапан"), QStringLiteral("насос вихревой")});
    HomeScreenState state(withRefresh(f, current));
    state.start();
    QTRY_COMPARE(state.items()->rowCount(), 3);
    state.addToCart(0);
    QTRY_COMPARE(button(state, 0), QStringLiteral("ДОБАВЛЕН "));

    // "НАСОС" matches "Насос ЦН-1" and "насос вихревой", so the search ignores case. "Клапан"
    // drops out, and the catalogue order is kept.
    runTask(state.search(QStringLiteral("НАСОС")));
    QCOMPARE(state.items()->rowCount(), 2);
    QCOMPARE(state.items()->nameAt(1), QStringLiteral("насос вихревой"));
    // The new list clears the press flags. The in-cart text comes from the cart names, so it
    // stays.
    QVERIFY(!selected(state, 0));
    QCOMPARE(button(state, 0), QStringLiteral("ДОБАВЛЕН "));
    QCOMPARE(button(state, 1), QStringLiteral("ДОБАВИТЬ"));

    runTask(state.search(QStringLiteral("нет такого")));
    QCOMPARE(state.items()->rowCount(), 0);
}

void TestHomeScreen::refreshFailureShowsTheStoredList()
{
    OrderFixture f;
    fillCatalogue(f, {QStringLiteral("Насос"), QStringLiteral("Клапан")});
    // The co_return makes the lambda a coroutine, so the throw reaches the screen as a failed
    // task.
    HomeScreenState state(withRefresh(f, [](auto, DownloadProgress) -> QCoro::Task<bool> {
        throw std::runtime_error("Failed to fetch date");
        co_return false;
    }));
    QSignalSpy failed(&state, &HomeScreenState::refreshFailed);
    // loading is already true after construction, before start.
    QVERIFY(state.loading());
    state.start();
    QTRY_VERIFY(!state.loading());
    QCOMPARE(failed.count(), 1);
    QVERIFY(!failed.first().first().toString().isEmpty());
    // After the failure the rows come from the stored catalogue.
    QTRY_COMPARE(state.items()->rowCount(), 2);
}

void TestHomeScreen::refreshDownloadShowsTheNewList()
{
    OrderFixture f;
    fillCatalogue(f, {QStringLiteral("Старый")}, QStringLiteral("01.01.2026"));
    QString seenDate;
    QStringList progressTexts;
    // The lambda needs the state, which does not exist yet when the lambda is built. The pointer
    // is set after construction and used only once start runs the refresh.
    HomeScreenState *statePtr = nullptr;
    HomeScreenState state(withRefresh(
        f, [&](std::function<OrderServices::Items()> currentItems, DownloadProgress progress) -> QCoro::Task<bool> {
            // The date has come: the list is read now, not before.
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
            // currentItems is called after a 10 ms sleep. The test expects the stored date
            // 01.01.2026, so the list is read at the moment of the call.
            const auto items = currentItems();
            seenDate = items.isEmpty() ? QStringLiteral("0") : items.first()->date();
            // 512 x 1024 = 524 288 of 1 048 576 bytes is half, which gives "512 КБ из 1,0 МБ
            // (50%)".
            progress(512 * 1024, 1024 * 1024);
            progressTexts.append(statePtr->progressText());
            // Writing the new catalogue inside the refresh takes the place of the download.
            // Returning true makes the screen read the list again.
            fillCatalogue(f, {QStringLiteral("Новый 1"), QStringLiteral("Новый 2")}, QStringLiteral("02.02.2026"));
            co_return true;
        }));
    statePtr = &state;
    state.start();
    QTRY_VERIFY(!state.loading());
    QCOMPARE(seenDate, QStringLiteral("01.01.2026"));
    QCOMPARE(progressTexts, QStringList{QStringLiteral("Загружено 512 КБ из 1,0 МБ (50%)")});
    QTRY_COMPARE(state.items()->rowCount(), 2);
    QCOMPARE(state.items()->nameAt(0), QStringLiteral("Новый 1"));
    // Once the refresh ends, the progress text is cleared.
    QCOMPARE(state.progressText(), QString());
}

// The date may answer before a large box has loaded: the check must still
// compare with the stored catalogue, not with an empty list.
void TestHomeScreen::refreshSeesTheStoredListWhenTheBoxLoadsSlowly()
{
    OrderFixture f;
    fillCatalogue(f, {QStringLiteral("Насос")}, QStringLiteral("01.12.2026"));
    QString seenDate;
    OrderServices services = withRefresh(
        f, [&](std::function<OrderServices::Items()> currentItems, DownloadProgress) -> QCoro::Task<bool> {
            const auto items = currentItems();
            seenDate = items.isEmpty() ? QStringLiteral("0") : items.first()->date();
            co_return false;
        });
    // The store-backed search is kept and called after a 100 ms delay, so the first list reaches
    // the screen late.
    auto storedSearch = services.containsItems;
    services.containsItems = [storedSearch](QString query) -> QCoro::Task<OrderServices::Items> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(100));
        co_return co_await storedSearch(query);
    };
    HomeScreenState state(services);
    state.start();
    QTRY_VERIFY(!state.loading());
    // Despite the delay the refresh sees the stored date, not the "0" that marks an empty list.
    QCOMPARE(seenDate, QStringLiteral("01.12.2026"));
    QCOMPARE(state.items()->rowCount(), 1);
}

void TestHomeScreen::itemWindowRows()
{
    HardwareListModel model;
    model.setItems({makeItem(QStringLiteral("Насос"), QStringLiteral("1 200,50"), QStringLiteral("1000"))});
    // itemParams gives the item window's rows as maps with a label and a value.
    const QVariantList rows = model.itemParams(0);
    QCOMPARE(rows.size(), 15);
    const QStringList labels = {"Дата", "Артикул", "Наименование рабочее", "Модификация", "Цена", "Цена с НДС",
                                "Серийность товара", "Группа товара", "Срок поставки", "Крупность",
                                "Гиперкрупность", "Кратность", "Код ТНВЭД", "Статус товара",
                                "Гарантийный срок (месяцы)"};
    // The values follow makeItem's fields 0 to 15, with field 4 (the name) left out. The price row
    // is field 5 ("1000"), the VAT price is field 6 ("1 200,50"), and "5" is field 9.
    const QStringList values = {"01.12.2026", "f1", "f2", "f3", "1000", "1 200,50", "f7", "f8", "5",
                                "f10", "f11", "f12", "f13", "f14", "f15"};
    for (int i = 0; i < 15; ++i) {
        QCOMPARE(rows[i].toMap().value("label").toString(), labels[i]);
        QCOMPARE(rows[i].toMap().value("value").toString(), values[i]);
    }
    // A row past the end gives an empty list.
    QVERIFY(model.itemParams(1).isEmpty());
}

void TestHomeScreen::progressText_data()
{
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("text");
    // Columns are received bytes, total bytes and expected text. A total of -1 or 0 counts as
    // unknown, so only the received amount is shown. 3 x 1024 x 1024 / 2 = 1 572 864 bytes reads
    // as "1,5 МБ".
    QTest::addRow("size unknown") << qint64(3 * 1024 * 1024 / 2) << qint64(-1) << "Загружено 1,5 МБ";
    // 10 240 of 40 960 bytes is 25%.
    QTest::addRow("small, known") << qint64(10 * 1024) << qint64(40 * 1024) << "Загружено 10 КБ из 40 КБ (25%)";
    QTest::addRow("server said 0") << qint64(2048) << qint64(0) << "Загружено 2 КБ";
}

void TestHomeScreen::progressText()
{
    QFETCH(qint64, received);
    QFETCH(qint64, total);
    QFETCH(QString, text);
    // progressTextOf is static, so the text is checked without building a state.
    QCOMPARE(HomeScreenState::progressTextOf(received, total), text);
}

QTEST_GUILESS_MAIN(TestHomeScreen)
#include "test_home_screen.moc"
