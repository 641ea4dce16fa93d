/*
 * Tests CatalogueRefresh, which asks a supplier for its catalogue date and compares it with the
 * date of the stored items, or with 0 when there are none. Only when the dates differ does it
 * download the price list and replace the box data in a BoxStore. init gives each test function a
 * fresh TestSupplierServer, temporary directory and store, and prefill seeds the box through
 * DataBaseModel::downloadDatabase with five rows dated 01.01.2024. Each test drives
 * getActualDateData or start with a callback that supplies the current items. It then checks the
 * signals, the loading state, the server hit counts, the log lines and the bytes of the box file.
 */
#include "cloud/catalogue_refresh.h"
#include "core/models/hardware_adapter.h"

#include "coro_test.h"
#include "log_capture.h"
#include "test_supplier_server.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <optional>

using namespace lyra;
using store::Box;
using store::BoxStore;
using Items = QList<std::shared_ptr<Hardware>>;

namespace {

// The same sixteen columns the supplier sends, here with CRLF line ends.
const QByteArray header = "date,article,workingName,modification,nameFull,price,priceWithVat,seriality,"
                          "productGroup,deliveryTerm,coarseness,hyperCoarseness,multiplicity,tnvedCode,"
                          "itemStatus,warrantyMonths\r\n";

// The name goes in unquoted, so callers pass names without commas or quotes. The date in the first
// cell is what a refresh compares with the supplier's date.
QByteArray row(const QByteArray &date, const QByteArray &name)
{
    return date + ",A-1,w,m," + name + ",100,120,s,g,5,c,h,1,8536,ok,12\r\n";
}

// Wraps a date in the object whose text member data the client reads.
QByteArray dateJson(const QByteArray &date)
{
    return "{\"data\":\"" + date + "\"}";
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened yields a marker instead of empty bytes, so it does not compare
    // equal to a file that was emptied.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

class TestCatalogueRefresh : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sameDateIsCurrent();
    void emptyCatalogueComparesWithZero_data();
    void emptyCatalogueComparesWithZero();
    void newDateReplacesTheCatalogue();
    void itemsAreReadOnceTheDateHasCome();
    void failureLeavesTheCatalogue_data();
    void failureLeavesTheCatalogue();
    void noDataRowsEmptiesTheBox();
    void destroyedWhileDownloading();
    void secondCheckStartsOver();

private:
    // The box "data" with five items dated 01.01.2024, as an earlier refresh left it.
    Box *prefill();
    // Reads the records now in the box data; failureLeavesTheCatalogue compares these shared
    // pointers one by one.
    Items stored() { return m_store->box<Hardware>(QStringLiteral("data"))->records<Hardware>(); }

    QNetworkAccessManager m_nam;
    // These are held in optionals so init can build a new server, directory and store for every
    // test function. cleanup then destroys the store before the directory its files live in, and
    // the server last.
    std::optional<TestSupplierServer> m_server;
    std::optional<QTemporaryDir> m_dir;
    std::optional<BoxStore> m_store;
};

void TestCatalogueRefresh::initTestCase()
{
    // Test mode points QStandardPaths at test locations, so any standard path looked up during the
    // run does not reach the user's own directories.
    QStandardPaths::setTestModeEnabled(true);
}

void TestCatalogueRefresh::init()
{
    m_server.emplace();
    m_dir.emplace();
    m_store.emplace();
    m_store->initialise(m_dir->path());
}

void TestCatalogueRefresh::cleanup()
{
    m_store.reset();
    m_dir.reset();
    m_server.reset();
}

Box *TestCatalogueRefresh::prefill()
{
    QByteArray csv = header;
    for (int i = 1; i <= 5; ++i)
        csv += row("01.01.2024", "Старый " + QByteArray::number(i));
    // The price list comes from a coroutine that returns the built CSV directly, with no network
    // involved. runTask drives it to the end before the box is looked up.
    runTask(DataBaseModel(*m_store).downloadDatabase([csv]() -> QCoro::Task<QByteArray> { co_return csv; }));
    return m_store->box<Hardware>(QStringLiteral("data"));
}

// The offered price list carries another date, so fetching it would show in the hit count and in
// the file bytes. Equal catalogue dates must skip it and log exactly one line.
void TestCatalogueRefresh::sameDateIsCurrent()
{
    Box *box = prefill();
    const QByteArray before = fileBytes(box->filePath());
    m_server->setDate(dateJson("01.01.2024"));
    m_server->setPriceList(header + row("02.02.2024", "Новый"));

    CatalogueRefresh refresh(&m_nam, m_server->url(), *m_store);
    QSignalSpy replaced(&refresh, &CatalogueRefresh::catalogueReplaced);
    QSignalSpy failed(&refresh, &CatalogueRefresh::failed);
    // Loading is already true right after construction, before any check has run.
    QVERIFY(refresh.loading());
    LogCapture log;
    const Items items = stored();
    runTask(refresh.getActualDateData([items] { return items; }), 10000);

    QCOMPARE(log.lines(), QStringList{QStringLiteral("DB is Actual_________________true")});
    QVERIFY(!refresh.loading());
    QCOMPARE(m_server->hits.value(TestSupplierServer::priceList), 0);
    QCOMPARE(replaced.size(), 0);
    QCOMPARE(failed.size(), 0);
    QCOMPARE(fileBytes(box->filePath()), before);
}

// With no stored items, the supplier's date is compared with 0. An answer of 0 means no download,
// and any real date means one download and one replacement.
void TestCatalogueRefresh::emptyCatalogueComparesWithZero_data()
{
    QTest::addColumn<QByteArray>("date");
    QTest::addColumn<bool>("downloads");
    QTest::addRow("supplier says 0") << QByteArray("0") << false;
    QTest::addRow("supplier says a date") << QByteArray("16.12.2026") << true;
}

void TestCatalogueRefresh::emptyCatalogueComparesWithZero()
{
    QFETCH(QByteArray, date);
    QFETCH(bool, downloads);
    m_server->setDate(dateJson(date));
    m_server->setPriceList(header + row(date, "Кабель"));

    CatalogueRefresh refresh(&m_nam, m_server->url(), *m_store);
    QSignalSpy replaced(&refresh, &CatalogueRefresh::catalogueReplaced);
    runTask(refresh.getActualDateData([] { return Items(); }), 10000);

    QCOMPARE(m_server->hits.value(TestSupplierServer::priceList), downloads ? 1 : 0);
    QCOMPARE(replaced.size(), downloads ? 1 : 0);
    QVERIFY(!refresh.loading());
    QVERIFY(refresh.errorText().isEmpty());
}

void TestCatalogueRefresh::newDateReplacesTheCatalogue()
{
    Box *box = prefill();
    const QByteArray csv = header + row("02.02.2024", "Кабель") + row("02.02.2024", "Щит") + row("02.02.2024", "Лампа");
    m_server->setDate(dateJson("02.02.2024"));
    m_server->setPriceList(csv);

    CatalogueRefresh refresh(&m_nam, m_server->url(), *m_store);
    QSignalSpy replaced(&refresh, &CatalogueRefresh::catalogueReplaced);
    QSignalSpy loading(&refresh, &CatalogueRefresh::loadingChanged);
    // The owner searches again on catalogueReplaced, before loading ends.
    bool loadingWhenReplaced = false;
    connect(&refresh, &CatalogueRefresh::catalogueReplaced, this,
            [&] { loadingWhenReplaced = refresh.loading(); });
    LogCapture log;
    const Items items = stored();
    runTask(refresh.getActualDateData([items] { return items; }), 10000);

    QVERIFY(log.contains(QStringLiteral("Количество позиций в БД: 3")));
    QVERIFY(!log.contains(QStringLiteral("DB is Actual_________________true")));
    QCOMPARE(replaced.size(), 1);
    QVERIFY(loadingWhenReplaced);
    // loadingChanged fires only once because loading starts out true and only drops to false at
    // the end.
    QCOMPARE(loading.size(), 1);
    QVERIFY(!refresh.loading());
    // Progress ends with the received and total byte counts both equal to the full CSV length.
    QCOMPARE(refresh.bytesReceived(), csv.size());
    QCOMPARE(refresh.bytesTotal(), csv.size());

    // A length of 3 and keys counted again from 0 show that the five older records are gone, not
    // kept alongside the new ones.
    QCOMPARE(box->length(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(box->keyAt(i), store::Key(quint32(i)));
    QCOMPARE(stored().first()->nameFull(), QStringLiteral("Кабель"));
    // Three frames, nothing else: the file is their exact encoding after a clear.
    QCOMPARE(box->deletedEntries(), 0u);
    QCOMPARE(box->writeOffset(), QFileInfo(box->filePath()).size());
    // Each frame starts with a little-endian 32-bit length that covers the whole frame. Stepping
    // by these lengths must land exactly on the end of the file after three steps.
    qint64 at = 0;
    int frames = 0;
    const QByteArray file = fileBytes(box->filePath());
    while (at < file.size()) {
        at += qFromLittleEndian<quint32>(file.constData() + at);
        ++frames;
    }
    QCOMPARE(at, file.size());
    QCOMPARE(frames, 3);
}

// The callback reads items by reference, and items is filled only after start returns. No
// price-list request proves the items were read once the date arrived. Read at start, they would
// have been empty and compared with 0, and 01.01.2024 would then have caused a download.
void TestCatalogueRefresh::itemsAreReadOnceTheDateHasCome()
{
    Box *box = prefill();
    Q_UNUSED(box);
    m_server->setDate(dateJson("01.01.2024"));
    CatalogueRefresh refresh(&m_nam, m_server->url(), *m_store);
    QSignalSpy loading(&refresh, &CatalogueRefresh::loadingChanged);
    // The owner's first search delivers after the check has started.
    Items items;
    refresh.start([&items] { return items; });
    items = stored();
    // The single loadingChanged, from true to false, marks the end of the check.
    QVERIFY(loading.wait(10000));
    QCOMPARE(m_server->hits.value(TestSupplierServer::priceList), 0);
    QVERIFY(refresh.errorText().isEmpty());
}

// Each row fails at one stage with one reason. That reason must be the exact argument of failed
// and the errorText afterwards.
void TestCatalogueRefresh::failureLeavesTheCatalogue_data()
{
    QTest::addColumn<PreparedAnswer>("date");
    QTest::addColumn<PreparedAnswer>("priceList");
    QTest::addColumn<QString>("reason");

    const PreparedAnswer newDate{200, "application/json", dateJson("02.02.2024")};
    const QByteArray good = header + row("02.02.2024", "Новый");
    QTest::addRow("date status 500") << PreparedAnswer{500, "text/plain", "oops"}
                                     << PreparedAnswer{200, "text/csv", good} << QStringLiteral("Failed to fetch date");
    QTest::addRow("date not JSON")
        << PreparedAnswer{200, "text/html", "<html>"} << PreparedAnswer{200, "text/csv", good}
        << QStringLiteral("ServiceError: the date answer is not a JSON object with a text member \"data\"");
    // The body of this 404 answer is a valid price list, yet it must be ignored.
    QTest::addRow("price list status 404") << newDate << PreparedAnswer{404, "text/plain", good}
                                           << QStringLiteral("Failed to load");
    QTest::addRow("invalid UTF-8") << newDate << PreparedAnswer{200, "text/csv", good + "d,\xFF\r\n"}
                                   << QStringLiteral("line 3, column 3: invalid UTF-8");
    QTest::addRow("bad CSV") << newDate << PreparedAnswer{200, "text/csv", good + "\"x\"y"}
                             << QStringLiteral("line 3, column 4: text after the closing quote");
    QTest::addRow("short row") << newDate << PreparedAnswer{200, "text/csv", good + "\r\n" + row("02.02.2024", "Ещё")}
                               << QStringLiteral("price-list row 3 has 1 cells, 16 are needed");
}

void TestCatalogueRefresh::failureLeavesTheCatalogue()
{
    QFETCH(PreparedAnswer, date);
    QFETCH(PreparedAnswer, priceList);
    QFETCH(QString, reason);

    Box *box = prefill();
    const Items before = stored();
    const QByteArray fileBefore = fileBytes(box->filePath());
    m_server->answers[TestSupplierServer::date] = date;
    m_server->answers[TestSupplierServer::priceList] = priceList;

    CatalogueRefresh refresh(&m_nam, m_server->url(), *m_store);
    QSignalSpy replaced(&refresh, &CatalogueRefresh::catalogueReplaced);
    QSignalSpy failed(&refresh, &CatalogueRefresh::failed);
    runTask(refresh.getActualDateData([before] { return before; }), 10000);

    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(), reason);
    QCOMPARE(refresh.errorText(), reason);
    QCOMPARE(replaced.size(), 0);
    QVERIFY(!refresh.loading());
    const Items after = stored();
    QCOMPARE(after.size(), before.size());
    for (qsizetype i = 0; i < after.size(); ++i)
        QCOMPARE(after[i].get(), before[i].get());
    QCOMPARE(fileBytes(box->filePath()), fileBefore);
}

// A price list with only a header reports a failure and no replacement, yet the box ends up empty
// and its file has size zero.
void TestCatalogueRefresh::noDataRowsEmptiesTheBox()
{
    Box *box = prefill();
    m_server->setDate(dateJson("02.02.2024"));
    m_server->setPriceList(header);

    CatalogueRefresh refresh(&m_nam, m_server->url(), *m_store);
    QSignalSpy replaced(&refresh, &CatalogueRefresh::catalogueReplaced);
    QSignalSpy failed(&refresh, &CatalogueRefresh::failed);
    const Items items = stored();
    runTask(refresh.getActualDateData([items] { return items; }), 10000);

    QCOMPARE(failed.size(), 1);
    QCOMPARE(replaced.size(), 0);
    QCOMPARE(box->length(), 0);
    QCOMPARE(QFileInfo(box->filePath()).size(), 0);
}

void TestCatalogueRefresh::destroyedWhileDownloading()
{
    Box *box = prefill();
    const Items before = stored();
    const QByteArray fileBefore = fileBytes(box->filePath());
    m_server->setDate(dateJson("02.02.2024"));
    m_server->answers[TestSupplierServer::priceList].hang = true;

    // Created on the heap so it can be deleted while its task still waits on the hanging
    // price-list answer.
    auto *refresh = new CatalogueRefresh(&m_nam, m_server->url(), *m_store);
    bool called = false;
    connect(refresh, &CatalogueRefresh::failed, this, [&] { called = true; });
    connect(refresh, &CatalogueRefresh::catalogueReplaced, this, [&] { called = true; });
    auto task = refresh->getActualDateData([before] { return before; });
    // Waiting for the hit makes the deletion fall during the download rather than before the
    // request is sent.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->hits.value(TestSupplierServer::priceList), 1, 10000);
    delete refresh;
    // The task must still finish after its object is gone. It must emit neither signal and leave
    // the box and its file as they were.
    runTask(std::move(task), 10000);

    QVERIFY(!called);
    QCOMPARE(stored().size(), before.size());
    QCOMPARE(fileBytes(box->filePath()), fileBefore);
}

void TestCatalogueRefresh::secondCheckStartsOver()
{
    // A first check fails on a 503 date answer and sets errorText. The second check must clear it
    // and report loading true and then false again, so the failure left loading false.
    m_server->answers[TestSupplierServer::date] = {503, "text/plain", "busy"};
    CatalogueRefresh refresh(&m_nam, m_server->url(), *m_store);
    runTask(refresh.getActualDateData([] { return Items(); }), 10000);
    QCOMPARE(refresh.errorText(), QStringLiteral("Failed to fetch date"));

    m_server->setDate(dateJson("0"));
    QList<bool> states;
    connect(&refresh, &CatalogueRefresh::loadingChanged, this, [&] { states.append(refresh.loading()); });
    runTask(refresh.getActualDateData([] { return Items(); }), 10000);
    QCOMPARE(states, (QList<bool>{true, false}));
    QVERIFY(refresh.errorText().isEmpty());
}

QTEST_GUILESS_MAIN(TestCatalogueRefresh)
#include "test_catalogue_refresh.moc"
