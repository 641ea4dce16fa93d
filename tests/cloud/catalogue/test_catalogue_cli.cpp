// The lyra tool's csv and catalogue commands: output and exit statuses.
#include "test_supplier_server.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Sixteen column names ending in a bare line feed; the short-row case below counts cells against
// exactly these sixteen.
const QByteArray header = "date,article,workingName,modification,nameFull,price,priceWithVat,seriality,"
                          "productGroup,deliveryTerm,coarseness,hyperCoarseness,multiplicity,tnvedCode,"
                          "itemStatus,warrantyMonths\n";

// Builds one data line of sixteen cells, with the name quoted in the fifth cell so it may hold
// commas. Its date, 16.12.2026, equals the date the server reports in syncThenSearch.
QByteArray row(const QByteArray &name)
{
    return "16.12.2026,A-1,w,m,\"" + name + "\",100,120,s,g,5,c,h,1,8536,ok,12\n";
}

// The default status of -1 marks a run that never finished, so it matches none of the expected
// statuses 0 to 3.
struct Result {
    int status = -1;
    QString out;
    QString err;
};

// Runs the tool while the event loop keeps serving the test server.
Result lyra(const QStringList &args)
{
    QProcess process;
    process.setProgram(QStringLiteral(LYRA_BINARY_DIR "/src/cli/lyra"));
    process.setArguments(args);
    QSignalSpy finished(&process, &QProcess::finished);
    process.start();
    // After 30 seconds without finished, the default Result is returned. Both streams are read
    // only after the process ends, so they hold its whole output.
    if (!finished.wait(30000))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

class TestCatalogueCli : public QObject {
    Q_OBJECT

private slots:
    void syncThenSearch();
    void syncFailures_data();
    void syncFailures();
    void csvParse();
};

// The second sync finds the date unchanged, prints current and leaves the price-list hit count at
// one. Search matches case-insensitively across Cyrillic, so кабель finds both cable rows in
// stored order and skips Щит.
void TestCatalogueCli::syncThenSearch()
{
    TestSupplierServer server;
    server.setDate("{\"data\":\"16.12.2026\"}");
    server.setPriceList(header + row("Кабель медный") + row("Щит") + row("КАБЕЛЬ алюминиевый"));
    QTemporaryDir docs;
    const QString url = server.url().toString();

    Result r = lyra({"catalogue", "sync", "--supplier", url, "--documents-dir", docs.path()});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("downloaded 3 items\n"));
    r = lyra({"catalogue", "sync", "--supplier", url, "--documents-dir", docs.path()});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("current\n"));
    QCOMPARE(server.hits.value(TestSupplierServer::priceList), 1);

    r = lyra({"catalogue", "search", "--documents-dir", docs.path(), "кабель"});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("Кабель медный\nКАБЕЛЬ алюминиевый\n"));
    // A query that matches nothing still exits 0, with empty output.
    r = lyra({"catalogue", "search", "--documents-dir", docs.path(), "трансформатор"});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QString());
}

// Exit status 3 covers answers the server refused, and 2 a price list that does not parse. When
// the date fails, the price list stays at its default because it is never asked for.
void TestCatalogueCli::syncFailures_data()
{
    QTest::addColumn<PreparedAnswer>("date");
    QTest::addColumn<PreparedAnswer>("priceList");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    const PreparedAnswer date{200, "application/json", "{\"data\":\"16.12.2026\"}"};
    QTest::addRow("date refused") << PreparedAnswer{500, "text/plain", "x"} << PreparedAnswer{} << 3
                                  << QStringLiteral("Failed to fetch date");
    QTest::addRow("price list refused") << date << PreparedAnswer{404, "text/plain", "x"} << 3
                                        << QStringLiteral("Failed to load");
    QTest::addRow("bad CSV") << date << PreparedAnswer{200, "text/csv", header + "a\"b"} << 2
                             << QStringLiteral("line 2, column 2: double quote in an unquoted cell");
    QTest::addRow("short row") << date << PreparedAnswer{200, "text/csv", header + "a,b\n"} << 2
                               << QStringLiteral("price-list row 2 has 2 cells, 16 are needed");
}

void TestCatalogueCli::syncFailures()
{
    QFETCH(PreparedAnswer, date);
    QFETCH(PreparedAnswer, priceList);
    QFETCH(int, status);
    QFETCH(QString, message);

    TestSupplierServer server;
    server.answers[TestSupplierServer::date] = date;
    server.answers[TestSupplierServer::priceList] = priceList;
    QTemporaryDir docs;
    const Result r = lyra({"catalogue", "sync", "--supplier", server.url().toString(), "--documents-dir", docs.path()});
    QCOMPARE(r.status, status);
    QCOMPARE(r.out, QString());
    // The message must equal one whole line of standard error, so other lines may surround it; the
    // full error text is printed when it does not.
    QVERIFY2(r.err.split(QLatin1Char('\n')).contains(message), qPrintable(r.err));
}

void TestCatalogueCli::csvParse()
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.csv"));
    const QString bad = dir.filePath(QStringLiteral("bad.csv"));
    QFile file(good);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("h1,h2\r\n\"Кабель, \"\"медный\"\"\", x \n");
    file.close();
    // The same QFile is reused, so it is closed before setFileName points it at the second file.
    file.setFileName(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("h1,h2\n\"a\"b\n");
    file.close();

    Result r = lyra({"csv", "parse", good});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("[[\"h1\",\"h2\"],[\"Кабель, \\\"медный\\\"\",\" x \"]]\n"));
    r = lyra({"csv", "parse", bad});
    QCOMPARE(r.status, 2);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, QStringLiteral("line 2, column 4: text after the closing quote\n"));

    QTemporaryDir docs;
    // A sync without --supplier and a csv parse without a file both exit with status 1.
    QCOMPARE(lyra({"catalogue", "sync", "--documents-dir", docs.path()}).status, 1);
    QCOMPARE(lyra({"csv", "parse"}).status, 1);
}

QTEST_GUILESS_MAIN(TestCatalogueCli)
#include "test_catalogue_cli.moc"
