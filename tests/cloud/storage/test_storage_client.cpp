// Object storage and invoice filing against our local cloud: the multipart
// upload, the download address and its encoding, the single default client
// and its release on every path.

#include "cloud/auth_client.h"
#include "cloud/cloud_errors.h"
#include "cloud/storage_client.h"
#include "cloud_test_backends.h"
#include "coro_test.h"
#include "invoice/upload_file.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QCoroNetwork>
#include <QTest>

#include <memory>

using namespace lyra;
using namespace lyra::testing;

namespace {
// Bytes that would break a careless multipart body: every byte value, CR LF
// and dashes as a boundary line has them.
QByteArray samplePdf()
{
    // The 4096 appended bytes are sixteen full runs of 0 to 255, so NUL and bytes above 127 occur
    // many times.
    QByteArray bytes("%PDF-1.4\n\r\n--\r\n--boundary--\r\n");
    for (int i = 0; i < 4096; ++i)
        bytes.append(char(i % 256));
    return bytes + "\n%%EOF\n";
}

// Fetches with no sign-in header. QUrl::fromEncoded sends the address exactly as returned, percent
// escapes included. The status is whatever HTTP status attribute the finished reply carries. The
// reply is deleted when the coroutine ends.
QCoro::Task<QByteArray> download(QNetworkAccessManager *nam, QString url, int *status)
{
    std::unique_ptr<QNetworkReply> reply(nam->get(QNetworkRequest(QUrl::fromEncoded(url.toLatin1()))));
    co_await reply.get();
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    co_return reply->readAll();
}
} // namespace

class TestStorageClient : public QObject {
    Q_OBJECT

private:
    LocalCloud m_cloud;
    QNetworkAccessManager m_nam;
    // One signed-up user shared by every test.
    std::unique_ptr<AuthClient> m_auth;
    Settings m_settings;
    int m_serial = 0;

    // Gives a new invoice name on each call. The serial separates names within a run, and the
    // clock's millisecond remainder separates runs. For example, serial 1 with a remainder of
    // 500000 gives 100507919.
    QString freshName() { return QStringLiteral("Счет ГКП1-%1").arg(100000000 + (++m_serial) * 7919 + QDateTime::currentMSecsSinceEpoch() % 1000000); }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_cloud.start({}, &error), qPrintable(error));
        m_settings = settingsFor(m_cloud.url());
        m_auth = std::make_unique<AuthClient>(m_settings, &m_nam);
        runTask(m_auth->signUp(uniqueEmail(QStringLiteral("files")), QStringLiteral("secret1")));
    }

    void cleanup()
    {
        // A failed check must not leave the default client held for the next.
        StorageClient::release();
    }

    // Slash, space, + & = ? # and % are escaped. Letters, digits and -_.!~*'() are kept, and
    // Cyrillic becomes its UTF-8 bytes in uppercase hex.
    void encodesLikeEncodeUriComponent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::addRow("invoice path") << "invoices/Счет ГКП1-123456789.pdf"
                                      << "invoices%2F%D0%A1%D1%87%D0%B5%D1%82%20%D0%93%D0%9A%D0%9F1-123456789.pdf";
        QTest::addRow("query and form characters") << "a+b&c=d?e#f%g" << "a%2Bb%26c%3Dd%3Fe%23f%25g";
        QTest::addRow("kept marks") << "AZaz09-_.!~*'()" << "AZaz09-_.!~*'()";
        QTest::addRow("bucket") << "demo-lyra.appspot.com" << "demo-lyra.appspot.com";
    }
    void encodesLikeEncodeUriComponent()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(StorageClient::encodeUriComponent(text), encoded);
    }

    void uploadFileStoresThePdfAndReturnsItsAddress()
    {
        const QByteArray pdf = samplePdf();
        // uploadFile files the name under "invoices/" with ".pdf" appended and returns a download
        // address.
        const QString url = runTask(invoice::uploadFile(m_settings, m_auth.get(), &m_nam, pdf, "Счет ГКП1-123456789"));
        QVERIFY(!StorageClient::defaultInstance()); // released

        // The expected address is the backend, then /v0/b/<bucket>/o/<encoded
        // path>?alt=media&token=. The next check requires a non-empty token after it.
        const QString prefix = m_cloud.url().toString()
                               + "/v0/b/demo-lyra.appspot.com/o/"
                                 "invoices%2F%D0%A1%D1%87%D0%B5%D1%82%20%D0%93%D0%9A%D0%9F1-123456789.pdf"
                                 "?alt=media&token=";
        QVERIFY2(url.startsWith(prefix), qPrintable(url));
        QVERIFY(url.size() > prefix.size());

        // Anyone holding the address can fetch it, signed in or not.
        QNetworkAccessManager anonymous;
        int status = 0;
        QCOMPARE(runTask(download(&anonymous, url, &status)), pdf);
        QCOMPARE(status, 200);
        int refused = 0;
        // Changing the token's last three characters must be refused with a status of 400 or more.
        runTask(download(&anonymous, url.left(url.size() - 3) + "xyz", &refused));
        QVERIFY(refused >= 400);

        // A client that did not upload it finds the same address.
        StorageClient other(m_settings, m_auth.get(), &m_nam);
        // The address is computed again from the path alone and must equal the one returned by the
        // upload.
        QCOMPARE(runTask(other.getDownloadUrl("invoices/Счет ГКП1-123456789.pdf")), url);
        QVERIFY(runTask(other.exists("invoices/Счет ГКП1-123456789.pdf")));
        // A name that was never uploaded.
        QVERIFY(!runTask(other.exists("invoices/Счет ГКП1-000000000.pdf")));
    }

    void theDefaultClientIsSingle()
    {
        // While this reference is held, the default client is taken.
        StorageClient &held = StorageClient::initialise(m_settings, m_auth.get(), &m_nam);
        try {
            StorageClient::initialise(m_settings, m_auth.get(), &m_nam);
            QFAIL("a second initialise must fail");
        } catch (const StorageError &e) {
            QCOMPARE(e.text(), QStringLiteral("StorageError: the default storage client is already initialised"));
        }
        // An upload meanwhile fails at its first step and leaves the holder's client alone.
        QVERIFY_THROWS_EXCEPTION(StorageError,
                                 runTask(invoice::uploadFile(m_settings, m_auth.get(), &m_nam, samplePdf(), freshName())));
        // The failed upload must not have replaced or released the held client.
        QCOMPARE(StorageClient::defaultInstance(), &held);
        StorageClient::release();
        QVERIFY(!StorageClient::defaultInstance());
        QVERIFY(!runTask(invoice::uploadFile(m_settings, m_auth.get(), &m_nam, samplePdf(), freshName())).isEmpty());
    }

    void everyFailureReleasesTheClient_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::addRow("name already taken") << "taken" << "StorageError: permission denied (HTTP 403)";
        QTest::addRow("signed out") << "signedOut" << "NotSignedIn: no user is signed in";
        QTest::addRow("service unreachable") << "unreachable" << "NetworkError: connection refused";
    }
    void everyFailureReleasesTheClient()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        Settings settings = m_settings;
        AuthClient *auth = m_auth.get();
        AuthClient signedOut(m_settings, &m_nam);
        QString name = freshName();
        // "taken" uploads the name first, so the second upload under that name is refused with
        // 403.
        if (kind == QLatin1String("taken"))
            runTask(invoice::uploadFile(settings, auth, &m_nam, samplePdf(), name));
        else if (kind == QLatin1String("signedOut"))
            auth = &signedOut;
        else
            settings.storageUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/v0").arg(freeLoopbackPort()));

        QString got;
        // Catching the CloudError base gives the text for all three kinds. If nothing is thrown,
        // got stays empty and the comparison fails.
        try {
            runTask(invoice::uploadFile(settings, auth, &m_nam, samplePdf(), name));
        } catch (const CloudError &e) {
            got = e.text();
        }
        QCOMPARE(got, expected);
        // The failed upload left no default client behind.
        QVERIFY(!StorageClient::defaultInstance());
        // The next upload initialises again and succeeds.
        QVERIFY(!runTask(invoice::uploadFile(m_settings, m_auth.get(), &m_nam, samplePdf(), freshName())).isEmpty());
    }

    void theInvoiceFilerChecksAndFiles()
    {
        // The filer takes bare names. Its upload must return an address containing the encoded
        // "invoices/<name>.pdf", and afterwards no default client may remain.
        const invoice::InvoiceFiler filer = invoice::storageInvoiceFiler(m_settings, m_auth.get(), &m_nam);
        const QString name = freshName();
        QVERIFY(!runTask(filer.exists(name)));
        const QString url = runTask(filer.upload(samplePdf(), name));
        QVERIFY(url.contains(StorageClient::encodeUriComponent("invoices/" + name + ".pdf")));
        QVERIFY(runTask(filer.exists(name)));
        QVERIFY(!StorageClient::defaultInstance());
    }
};

QTEST_GUILESS_MAIN(TestStorageClient)
#include "test_storage_client.moc"
