// Object storage and the supplier's endpoints of the local cloud.
#include "cloud_fixture.h"

#include "seed_data.h"

#include <QCryptographicHash>
#include <QTcpSocket>

using namespace lyra::localcloud;

namespace {
// Tests object storage and the supplier's endpoints on an in-process local cloud, signed in once
// as one user. Uploads go through upload(), which percent-encodes the name in the query and sends
// a multipart body of JSON metadata followed by the bytes. Tests then read objects back by
// metadata or by alt=media with a download token, and check the refusals by status and body. Other
// tests publish a price list directly into the cloud and read the date and list endpoints. The
// last test checks the seeded price list's shape by parsing its CSV.
const QString kObjects = QStringLiteral("/v0/b/demo-lyra.appspot.com/o");

// encodeURIComponent: what the clients put in names and addresses.
QString encodeComponent(const QString &text)
{
    // Percent-encodes all but letters, digits and -._~!*'(), like encodeURIComponent; for example
    // "invoices/a+b c.pdf" becomes "invoices%2Fa%2Bb%20c.pdf".
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!~*'()"));
}

// A multipart/related body with boundary b0undary: a JSON part with name and contentType, then a
// part holding the raw bytes, then the closing boundary.
QByteArray multipart(const QString &name, const QByteArray &contentType, const QByteArray &bytes)
{
    const QByteArray metadata = QJsonDocument(QJsonObject{{"name", name}, {"contentType", QString(contentType)}})
                                    .toJson(QJsonDocument::Compact);
    return "--b0undary\r\nContent-Type: application/json; charset=utf-8\r\n\r\n" + metadata
        + "\r\n--b0undary\r\nContent-Type: " + contentType + "\r\n\r\n" + bytes + "\r\n--b0undary--";
}

// Headers for a multipart upload; the Authorization header is added only for a non-empty token, so
// an empty token sends none at all.
HeaderList firebase(const QByteArray &token)
{
    HeaderList headers{{"Content-Type", "multipart/related; boundary=b0undary"},
                       {"X-Goog-Upload-Protocol", "multipart"}};
    if (!token.isEmpty())
        headers.append({"Authorization", "Firebase " + token});
    return headers;
}

// Deterministic test content of exactly size bytes, starting with a PDF header; equal sizes give
// equal bytes, which the overwrite test relies on.
QByteArray pdfBytes(int size)
{
    QByteArray bytes = "%PDF-1.4\n";
    while (bytes.size() < size)
        bytes += "0123456789abcdef\r\n\x01\x02\xff";  // binary, with CR LF inside
    // Each loop adds 21 bytes, so the buffer is cut back to the requested size.
    bytes.resize(size);
    return bytes;
}
} // namespace

class TestLocalCloudStorage : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CloudFixture> m_cloud;
    fx::Session m_user;

    // Uploads through the multipart path with name in both the query and the metadata part.
    HttpResult upload(const QString &name, const QByteArray &type, const QByteArray &bytes, const QByteArray &token)
    {
        return m_cloud->http.send("POST", kObjects + "?name=" + encodeComponent(name), multipart(name, type, bytes),
                                  firebase(token));
    }

private slots:
    void initTestCase()
    {
        m_cloud = std::make_unique<CloudFixture>();
        m_user = fx::signUp(m_cloud->http, "files@lyra.local");
    }

    void uploadThenDownloadWithoutSigningIn()
    {
        const QString name = QStringLiteral("invoices/Счет ГКП1-123456789.pdf");
        // 50 KiB of binary content with CR LF pairs inside, so the multipart parser must not split
        // on them.
        const QByteArray bytes = pdfBytes(50 * 1024);
        const HttpResult r = upload(name, "application/pdf", bytes, m_user.idToken);
        QVERIFY2(r.status == 200, r.body);
        QCOMPARE(r.json.value("name").toString(), name);
        QCOMPARE(r.json.value("bucket").toString(), QString("demo-lyra.appspot.com"));
        QCOMPARE(r.json.value("contentType").toString(), QString("application/pdf"));
        // Size is answered as a decimal string, md5Hash as base64 of the MD5 digest.
        QCOMPARE(r.json.value("size").toString(), QString::number(bytes.size()));
        QCOMPARE(r.json.value("md5Hash").toString(),
                 QString(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toBase64()));
        // downloadTokens may hold several tokens separated by commas; the first is used.
        const QString token = r.json.value("downloadTokens").toString().split(',').first();
        QVERIFY(!token.isEmpty());

        // The download address form: path percent-encoded with "/" as %2F.
        const QString address = kObjects + "/" + encodeComponent(name) + "?alt=media&token=" + token;
        // The whole name is one component: the slash becomes %2F and the non-ASCII letters become
        // percent-encoded UTF-8 bytes.
        QVERIFY(address.contains("invoices%2F%D0%A1"));
        const HttpResult media = m_cloud->http.send("GET", address);
        QCOMPARE(media.status, 200);
        QCOMPARE(media.body, bytes);
        QCOMPARE(media.header("Content-Type"), QByteArray("application/pdf"));

        // Metadata read without alt=media needs the signed-in token and repeats the upload's
        // tokens and crc32c.
        const HttpResult metadata = m_cloud->http.send("GET", kObjects + "/" + encodeComponent(name), {},
                                                       {{"Authorization", "Firebase " + m_user.idToken}});
        QCOMPARE(metadata.status, 200);
        QCOMPARE(metadata.json.value("downloadTokens").toString(), r.json.value("downloadTokens").toString());
        QCOMPARE(metadata.json.value("crc32c").toString(), r.json.value("crc32c").toString());
    }

    void crc32cMatchesTheKnownCheckValue()
    {
        // The standard CRC-32C check value for the text "123456789".
        QCOMPARE(StorageApi::crc32c("123456789"), 0xE3069283u);
    }

    void plusAndSlashInNamesStayApart()
    {
        const QString name = QStringLiteral("invoices/a+b c.pdf");
        QCOMPARE(upload(name, "application/pdf", pdfBytes(100), m_user.idToken).status, 200);
        const HttpResult meta = m_cloud->http.send("GET", kObjects + "/" + encodeComponent(name), {},
                                                   {{"Authorization", "Firebase " + m_user.idToken}});
        QCOMPARE(meta.json.value("name").toString(), name);
        // The same name with a space for the plus is a different object and is not found, so "+"
        // is not read as a space.
        const HttpResult other = m_cloud->http.send("GET", kObjects + "/" + encodeComponent("invoices/a b c.pdf"), {},
                                                    {{"Authorization", "Firebase " + m_user.idToken}});
        QCOMPARE(other.status, 404);
    }

    void rawBodyUploadIsAccepted()
    {
        // A raw body with the PDF type and no multipart framing is stored whole, as its 300 bytes
        // show.
        const HttpResult r = m_cloud->http.send("POST", kObjects + "?name=" + encodeComponent("invoices/raw.pdf"),
                                                pdfBytes(300),
                                                {{"Content-Type", "application/pdf"},
                                                 {"Authorization", "Firebase " + m_user.idToken}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value("size").toString(), QString("300"));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status");
        // Rows answered 403 by the storage rules: no token, a type other than PDF, a name outside
        // invoices/ or in a sub-folder of it, and a 10 MiB object.
        QTest::addRow("no token") << "invoices/anon.pdf" << QByteArray("application/pdf") << 100 << false << 403;
        QTest::addRow("another content type") << "invoices/text.pdf" << QByteArray("text/plain") << 100 << true << 403;
        QTest::addRow("outside invoices/") << "other/x.pdf" << QByteArray("application/pdf") << 100 << true << 403;
        QTest::addRow("in a sub-folder") << "invoices/a/x.pdf" << QByteArray("application/pdf") << 100 << true << 403;
        QTest::addRow("10 MiB") << "invoices/big.pdf" << QByteArray("application/pdf") << 10 * 1024 * 1024 << true << 403;
        // 13 MiB exceeds what the server accepts as a body, so it answers 413 before the rules.
        QTest::addRow("body over the server's limit") << "invoices/huge.pdf" << QByteArray("application/pdf")
                                                      << 13 * 1024 * 1024 << true << 413;
    }

    void refusals()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, type);
        QFETCH(int, size);
        QFETCH(bool, signedIn);
        QFETCH(int, status);
        // Sends no Authorization header for the unsigned row.
        const HttpResult r = upload(name, type, pdfBytes(size), signedIn ? m_user.idToken : QByteArray());
        QCOMPARE(r.status, status);
        // A 403 has exactly this JSON body; the read afterwards expects 404 for names directly
        // under invoices/ (allowed but absent) and 403 elsewhere, so "invoices/a/x.pdf", with two
        // slashes, expects 403.
        if (status == 403)
            QCOMPARE(r.json, (QJsonObject{{"error", QJsonObject{{"code", 403}, {"message", "Permission denied."}}}}));
        // Nothing was stored under the name.
        QCOMPARE(m_cloud->http.send("GET", kObjects + "/" + encodeComponent(name), {},
                                    {{"Authorization", "Firebase " + m_user.idToken}}).status,
                 name.count('/') == 1 && name.startsWith("invoices/") ? 404 : 403);
    }

    void overwriteIsRefusedAndKeepsTheFirstObject()
    {
        const QString name = QStringLiteral("invoices/once.pdf");
        const HttpResult first = upload(name, "application/pdf", pdfBytes(200), m_user.idToken);
        QCOMPARE(first.status, 200);
        const fx::Session other = fx::signUp(m_cloud->http, "other-files@lyra.local");
        // A second user cannot replace an existing object, and the first object's bytes remain
        // downloadable with its original token.
        QCOMPARE(upload(name, "application/pdf", pdfBytes(400), other.idToken).status, 403);
        const QString token = first.json.value("downloadTokens").toString();
        const HttpResult media = m_cloud->http.send("GET", kObjects + "/" + encodeComponent(name) + "?alt=media&token=" + token);
        QCOMPARE(media.body, pdfBytes(200));
    }

    void readRefusals()
    {
        const QString name = QStringLiteral("invoices/read.pdf");
        const HttpResult up = upload(name, "application/pdf", pdfBytes(64), m_user.idToken);
        QCOMPARE(up.status, 200);
        const QString path = kObjects + "/" + encodeComponent(name);
        // A wrong token opens nothing, nor does no token without signing in.
        QCOMPARE(m_cloud->http.send("GET", path + "?alt=media&token=wrong").status, 403);
        // alt=media with no token is refused, and so is a metadata read without signing in.
        QCOMPARE(m_cloud->http.send("GET", path + "?alt=media").status, 403);
        QCOMPARE(m_cloud->http.send("GET", path).status, 403);
        // Deleting is refused even for the signed-in uploader.
        QCOMPARE(m_cloud->http.send("DELETE", path, {}, {{"Authorization", "Firebase " + m_user.idToken}}).status, 403);
        // A token that does not verify gives 401, not 403.
        QCOMPARE(m_cloud->http.send("GET", path, {}, {{"Authorization", "Firebase expired.or.forged"}}).status, 401);
        // chopped(2) removes "/o", so "x/o/" names bucket demo-lyra.appspot.comx, which does not
        // exist.
        QCOMPARE(m_cloud->http.send("GET", kObjects.chopped(2) + "x/o/" + encodeComponent(name)).status, 404);
    }

    void endlessBodyIsCutOff()
    {
        // Beyond what the server buffers, the connection is closed while the body still streams in.
        QTcpSocket socket;
        // Raw socket, so the test can announce a large body and keep streaming it without waiting
        // for an answer.
        socket.connectToHost(QHostAddress::LocalHost, m_cloud->server().port());
        QVERIFY(socket.waitForConnected(5000));
        // Announces 200 MiB, far above the server's limit.
        const qint64 announced = 200LL * 1024 * 1024;
        socket.write("POST /v0/b/demo-lyra.appspot.com/o?name=invoices%2Fendless.pdf HTTP/1.1\r\n"
                     "Host: 127.0.0.1\r\nContent-Type: application/pdf\r\nAuthorization: Firebase "
                     + m_user.idToken + "\r\nContent-Length: " + QByteArray::number(announced) + "\r\n\r\n");
        // Writes 1 MiB at a time while connected, keeping at most about 4 MiB queued, and collects
        // any answer as it comes.
        const QByteArray chunk(1024 * 1024, 'x');
        qint64 sent = 0;
        QByteArray answer;
        while (sent < announced && socket.state() == QAbstractSocket::ConnectedState) {
            socket.write(chunk);
            sent += chunk.size();
            while (socket.bytesToWrite() > 4 * chunk.size() && socket.state() == QAbstractSocket::ConnectedState)
                socket.waitForBytesWritten(100);
            answer += socket.readAll();
            QCoreApplication::processEvents();
        }
        socket.waitForReadyRead(1000);
        answer += socket.readAll();
        // The server must close the connection before all announced bytes arrive.
        QVERIFY2(sent < announced, "the whole body was taken");
        // If the server answered at all before closing, the answer must be 413.
        QVERIFY2(answer.isEmpty() || answer.startsWith("HTTP/1.1 413"), answer.left(200).constData());
        // The server still serves new connections after cutting one off.
        QCOMPARE(m_cloud->http.send("GET", "/").status, 200);
    }

    void malformedMultipartIsRefused()
    {
        // The body opens like a multipart part but has no headers or end, so the upload is refused
        // with 400.
        const HttpResult r = m_cloud->http.send("POST", kObjects + "?name=invoices%2Fbad.pdf", "--b0undary\r\nbroken",
                                                firebase(m_user.idToken));
        QCOMPARE(r.status, 400);
        QCOMPARE(r.json.value("error").toObject().value("code").toInt(), 400);
    }

    void supplierServesDateAndPriceList()
    {
        // Publishes a 50-row list directly through the in-process cloud, without any HTTP step.
        const QByteArray csv = SeedData::priceList(50);
        QString error;
        QVERIFY(m_cloud->server().cloud().publish(csv, "15.12.2026", &error));
        const HttpResult date = m_cloud->http.send("GET", "/air-custom-php/air-proverka-file.php?data");
        QCOMPARE(date.status, 200);
        QCOMPARE(date.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(date.json, (QJsonObject{{"data", "15.12.2026"}}));
        const HttpResult list = m_cloud->http.send("GET", "/wp-content/uploads/wpallimport/files/price_dealer.csv");
        QCOMPARE(list.status, 200);
        QCOMPARE(list.header("Content-Type"), QByteArray("text/csv; charset=utf-8"));
        // Content-Length must equal the byte size of the CSV, which has non-ASCII text.
        QCOMPARE(list.header("Content-Length"), QByteArray::number(csv.size()));
        QCOMPARE(list.body, csv);
    }

    void seedPriceListIsRealisticAndWellFormed()
    {
        // Calling priceList twice must give identical bytes.
        const QByteArray csv = SeedData::priceList();
        QCOMPARE(csv, SeedData::priceList());  // the same every time
        const QStringList lines = QString::fromUtf8(csv).split('\n', Qt::SkipEmptyParts);
        // One header line plus 3000 data rows.
        QCOMPARE(lines.size(), 3001);
        QCOMPARE(lines.first(), SeedData::header().join(','));
        int quoted = 0;
        QSet<QString> names;
        for (const QString &line : lines.mid(1)) {
            // Cells: split at commas outside quotes.
            QStringList cells;
            QString cell;
            bool inQuotes = false;
            // Minimal CSV reading: a comma splits cells only outside quotes, and a doubled quote
            // inside quotes is one literal quote, so "a ""b"", c" reads as a "b", c.
            for (qsizetype i = 0; i < line.size(); ++i) {
                const QChar c = line[i];
                if (c == '"') {
                    if (inQuotes && i + 1 < line.size() && line[i + 1] == '"') {
                        cell += '"';
                        ++i;
                    } else {
                        inQuotes = !inQuotes;
                    }
                } else if (c == ',' && !inQuotes) {
                    cells.append(cell);
                    cell.clear();
                } else {
                    cell += c;
                }
            }
            cells.append(cell);
            // Each row has 16 cells, and the first is the list date.
            QCOMPARE(cells.size(), 16);
            QCOMPARE(cells[0], SeedData::priceListDate());
            bool ok = false;
            // Cell 6 must be a positive number, with a decimal comma accepted by turning it into a
            // point.
            QVERIFY(QString(cells[6]).replace(',', '.').toDouble(&ok) > 0 && ok);
            names.insert(cells[4]);
            if (line.contains('"'))
                ++quoted;
        }
        // Cell 4 differs in all 3000 rows.
        QCOMPARE(names.size(), 3000);
        // More than 1000 rows carry quoted cells, so quoting is exercised.
        QVERIFY(quoted > 1000);
    }
};

QTEST_GUILESS_MAIN(TestLocalCloudStorage)
#include "test_localcloud_storage.moc"
