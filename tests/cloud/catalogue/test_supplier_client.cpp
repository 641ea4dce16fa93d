/*
 * Tests the two SupplierClient requests to a local TestSupplierServer. The date is read from a
 * JSON object after the body is decoded by the charset in Content-Type. The price list is returned
 * as raw bytes, with downloadProgress reports. Refused answers, connection failures, cancel and
 * destroying the client all end the awaited task with an exception. SupplierError carries the HTTP
 * status and a text, and NetworkError covers transport failures and cancellation. failureOf turns
 * a task that must fail into its what() text so that data rows can compare it.
 */
#include "cloud/supplier_client.h"

#include "coro_test.h"
#include "test_supplier_server.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTest>

using namespace lyra;

namespace {

// The error text of a task that must fail.
template<class T>
QString failureOf(QCoro::Task<T> &&task)
{
    try {
        runTask(std::move(task), 10000);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no failure>");
}

} // namespace

class TestSupplierClient : public QObject {
    Q_OBJECT

private slots:
    void decodeBody_data();
    void decodeBody();
    void fetchDate_data();
    void fetchDate();
    void priceListBytesComeUndecoded();
    void priceListStatus();
    void progress_data();
    void progress();
    void noConnection();
    void cancelAbortsTheRequest();
    void destroyingTheClientEndsTheTask();

private:
    QNetworkAccessManager m_nam;
};

// The body is read as Latin-1 when there is no content type, when it has no charset parameter, or
// when no decoder knows the charset.
void TestSupplierClient::decodeBody_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("text");

    const QByteArray utf8 = QStringLiteral("дата").toUtf8();
    QTest::addRow("no content type is Latin-1") << utf8 << QByteArray() << QString::fromLatin1(utf8);
    QTest::addRow("no charset is Latin-1") << utf8 << QByteArray("application/json") << QString::fromLatin1(utf8);
    QTest::addRow("unknown charset is Latin-1") << utf8 << QByteArray("text/html; charset=x-no-such-charset")
                                                << QString::fromLatin1(utf8);
    // The expected text depends on whether this Qt build has a windows-1251 decoder; without one,
    // the same Latin-1 fallback applies.
    QTest::addRow("windows-1251 when there is a decoder")
        << QByteArray("\xE4\xE0\xF2\xE0") << QByteArray("text/html; charset=windows-1251")
        << (QStringDecoder("windows-1251").isValid() ? QStringLiteral("дата") : QStringLiteral("\u00E4\u00E0\u00F2\u00E0"));
    // System is a name Qt's decoders accept for the local encoding, but coming from a server
    // header it is ignored and Latin-1 is used.
    QTest::addRow("System is not a charset of the server") << utf8 << QByteArray("text/plain; charset=System")
                                                           << QString::fromLatin1(utf8);
    QTest::addRow("utf-8") << utf8 << QByteArray("application/json; charset=utf-8") << QStringLiteral("дата");
    // The parameter name matches in any letter case, and quotes around the value are dropped.
    QTest::addRow("upper case and quotes") << utf8 << QByteArray("application/json;CHARSET=\"UTF-8\"")
                                           << QStringLiteral("дата");
    QTest::addRow("charset among other parameters") << utf8 << QByteArray("text/plain; format=flowed; charset=utf-8")
                                                    << QStringLiteral("дата");
    QTest::addRow("iso-8859-1") << QByteArray("\xE9t\xE9") << QByteArray("text/plain; charset=iso-8859-1")
                                << QStringLiteral("été");
    // A little-endian byte order mark, followed by the four UTF-16 code units of the word as they
    // lie in memory, 8 bytes.
    QByteArray utf16le("\xFF\xFE", 2);
    utf16le += QByteArray(reinterpret_cast<const char *>(u"дата"), 8);
    QTest::addRow("utf-16 with byte order mark") << utf16le << QByteArray("application/json; charset=utf-16")
                                                 << QStringLiteral("дата");
}

void TestSupplierClient::decodeBody()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, text);
    QCOMPARE(SupplierClient::decodeBody(body, contentType), text);
}

// Only status 200 counts as success, so an empty 204 fails just like 404 and 500. Any 200 body
// that is not a JSON object with a string member data gives the same ServiceError text.
void TestSupplierClient::fetchDate_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("error");

    const QString badAnswer =
        QStringLiteral("ServiceError: the date answer is not a JSON object with a text member \"data\"");
    QTest::addRow("date") << 200 << QByteArray("application/json") << QByteArray("{\"data\":\"16.12.2026\"}")
                          << QStringLiteral("16.12.2026") << QString();
    QTest::addRow("other members ignored") << 200 << QByteArray("application/json")
                                           << QByteArray("{\"x\":1,\"data\":\"0\"}") << QStringLiteral("0") << QString();
    QTest::addRow("utf-8 declared") << 200 << QByteArray("application/json; charset=UTF-8")
                                    << QStringLiteral("{\"data\":\"16 декабря\"}").toUtf8()
                                    << QStringLiteral("16 декабря") << QString();
    // With no charset declared, the two UTF-8 bytes of one Cyrillic letter come back as two
    // Latin-1 characters.
    QTest::addRow("undeclared bytes read as Latin-1")
        << 200 << QByteArray("application/json") << QStringLiteral("{\"data\":\"д\"}").toUtf8()
        << QString::fromLatin1(QStringLiteral("д").toUtf8()) << QString();
    QTest::addRow("status 404") << 404 << QByteArray("application/json") << QByteArray("{\"data\":\"1\"}") << QString()
                                << QStringLiteral("Failed to fetch date");
    QTest::addRow("status 500") << 500 << QByteArray() << QByteArray() << QString()
                                << QStringLiteral("Failed to fetch date");
    QTest::addRow("status 204") << 204 << QByteArray() << QByteArray() << QString()
                                << QStringLiteral("Failed to fetch date");
    QTest::addRow("not JSON") << 200 << QByteArray("text/html") << QByteArray("<html>") << QString() << badAnswer;
    QTest::addRow("JSON array") << 200 << QByteArray("application/json") << QByteArray("[\"data\"]") << QString()
                                << badAnswer;
    QTest::addRow("data is a number") << 200 << QByteArray("application/json") << QByteArray("{\"data\":20261216}")
                                      << QString() << badAnswer;
    QTest::addRow("no data member") << 200 << QByteArray("application/json") << QByteArray("{\"date\":\"1\"}")
                                    << QString() << badAnswer;
}

void TestSupplierClient::fetchDate()
{
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, date);
    QFETCH(QString, error);

    TestSupplierServer server;
    server.answers[TestSupplierServer::date] = {status, contentType, body};
    SupplierClient client(&m_nam, server.url());
    if (error.isEmpty())
        QCOMPARE(runTask(client.fetchDate(), 10000), date);
    else
        QCOMPARE(failureOf(client.fetchDate()), error);
    // Each case makes exactly one request, whether it succeeds or fails, so there is no retry.
    QCOMPARE(server.hits.value(TestSupplierServer::date), 1);
}

void TestSupplierClient::priceListBytesComeUndecoded()
{
    TestSupplierServer server;
    // Not UTF-8 on purpose: judging the bytes is the caller's business.
    const QByteArray bytes("h\n\xC0\xAF,\"x\"\r\n\0end", 16);
    // The explicit length keeps the embedded NUL and the bytes after it in the array.
    server.setPriceList(bytes);
    // A base address with a trailing slash joins without a double slash.
    SupplierClient client(&m_nam, QUrl(server.url().toString() + QStringLiteral("/")));
    QCOMPARE(runTask(client.fetchPriceList(), 10000), bytes);
    QCOMPARE(server.hits.value(TestSupplierServer::priceList), 1);
}

void TestSupplierClient::priceListStatus()
{
    TestSupplierServer server; // nothing prepared: 404
    SupplierClient client(&m_nam, server.url());
    QCOMPARE(failureOf(client.fetchPriceList()), QStringLiteral("Failed to load"));
    server.answers[TestSupplierServer::priceList] = {503, "text/plain", "busy"};
    // The thrown SupplierError keeps the HTTP status alongside the same text used for 404.
    try {
        runTask(client.fetchPriceList(), 10000);
        QFAIL("no failure");
    } catch (const SupplierError &e) {
        QCOMPARE(e.httpStatus(), 503);
        QCOMPARE(e.text(), QStringLiteral("Failed to load"));
    }
}

void TestSupplierClient::progress_data()
{
    QTest::addColumn<bool>("sendLength");
    QTest::addRow("length sent") << true;
    QTest::addRow("length unknown") << false;
}

void TestSupplierClient::progress()
{
    QFETCH(bool, sendLength);
    TestSupplierServer server;
    // 300000 bytes of x, large enough for progress to be reported before the body is complete.
    const QByteArray bytes(300000, 'x');
    server.answers[TestSupplierServer::priceList] = {200, "text/csv", bytes, sendLength, false, true};
    SupplierClient client(&m_nam, server.url());
    QSignalSpy spy(&client, &SupplierClient::downloadProgress);
    QCOMPARE(runTask(client.fetchPriceList(), 10000).size(), bytes.size());
    QVERIFY(!spy.isEmpty());
    // The first half arrives on its own, with the total only when the server sent it.
    QVERIFY(spy.size() >= 2);
    QVERIFY(spy.first().at(0).toLongLong() < bytes.size());
    // A total of -1 is reported when the server sent no length.
    QCOMPARE(spy.first().at(1).toLongLong(), sendLength ? bytes.size() : -1);
    QCOMPARE(spy.last().at(0).toLongLong(), bytes.size());
    // The date request reports no progress.
    spy.clear();
    server.setDate("{\"data\":\"1\"}");
    runTask(client.fetchDate(), 10000);
    QVERIFY(spy.isEmpty());
}

void TestSupplierClient::noConnection()
{
    // The port comes from a server that is already destroyed, so nothing listens there when the
    // client connects, and both requests throw NetworkError.
    quint16 port;
    {
        TestSupplierServer closed;
        port = closed.serverPort();
    }
    SupplierClient client(&m_nam, QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    try {
        runTask(client.fetchDate(), 10000);
        QFAIL("no failure");
    } catch (const NetworkError &) {
    }
    QVERIFY_THROWS_EXCEPTION(NetworkError, runTask(client.fetchPriceList(), 10000));
}

void TestSupplierClient::cancelAbortsTheRequest()
{
    TestSupplierServer server;
    server.answers[TestSupplierServer::priceList].hang = true;
    SupplierClient client(&m_nam, server.url());
    // cancel fires 200 ms in, while the price-list answer hangs; the hit count shows the request
    // had reached the server.
    QTimer::singleShot(200, &client, &SupplierClient::cancel);
    QCOMPARE(failureOf(client.fetchPriceList()), QStringLiteral("NetworkError: cancelled"));
    QCOMPARE(server.hits.value(TestSupplierServer::priceList), 1);

    // The client still works afterwards.
    server.setPriceList("h\n");
    QCOMPARE(runTask(client.fetchPriceList(), 10000), QByteArray("h\n"));
}

void TestSupplierClient::destroyingTheClientEndsTheTask()
{
    TestSupplierServer server;
    server.answers[TestSupplierServer::date].hang = true;
    auto *client = new SupplierClient(&m_nam, server.url());
    // client->fetchDate() is called before the timer can fire, since the event loop runs only
    // inside failureOf. Deleting the client mid-request ends the task with the same cancelled
    // error instead of leaving it pending.
    QTimer::singleShot(200, [client] { delete client; });
    QCOMPARE(failureOf(client->fetchDate()), QStringLiteral("NetworkError: cancelled"));
}

QTEST_GUILESS_MAIN(TestSupplierClient)
#include "test_supplier_client.moc"
