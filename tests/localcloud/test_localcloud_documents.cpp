// The document database of the local cloud: typed values, update masks,
// preconditions, listing, time stamps and refusals of bad requests.
#include "cloud_fixture.h"

#include <QRegularExpression>
#include <QTcpSocket>

using namespace lyra::localcloud;

namespace {
// Prefix of the full resource name of a user document as the server reports it; the tests append a
// uid to compare "name" fields and error messages exactly.
const QString kName = QStringLiteral("projects/demo-lyra/databases/(default)/documents/users/");

// Builds a write body with "email" and "rool" set; "invoices" is inserted only for a non-empty
// array, so a customer made without invoices has no such field at all rather than an empty list.
QJsonObject customerDoc(const QString &email, const QJsonArray &invoices = {})
{
    QJsonObject f{{"email", fx::str(email)}, {"rool", fx::str("customer")}};
    if (!invoices.isEmpty())
        f.insert("invoices", fx::list(invoices));
    return fx::fields(f);
}
} // namespace

// The slots share one CloudFixture built in initTestCase, so users and documents from earlier
// slots stay on the server; each slot avoids clashes by making its own users through customer().
class TestLocalCloudDocuments : public QObject {
    Q_OBJECT

private:
    // Created once in initTestCase, which must run before any other slot touches it.
    std::unique_ptr<CloudFixture> m_cloud;
    // Number of users made through customer(). It keeps emails unique and is the document count
    // that adminListsInPages expects, because the other sign-ups in this file never leave a
    // document behind.
    int m_users = 0;

    // A fresh customer with his document; returns the session.
    fx::Session customer(const QJsonArray &invoices = {})
    {
        const QString email = QStringLiteral("user%1@lyra.local").arg(++m_users);
        const fx::Session s = fx::signUp(m_cloud->http, email);
        // A PATCH on the user's own document path creates the document. A failed create only
        // warns, so the calling test then fails on its own checks.
        const HttpResult r = m_cloud->http.patch(fx::kDocs + "/users/" + s.uid, customerDoc(email, invoices),
                                                 fx::bearer(s.idToken));
        if (r.status != 200)
            qWarning() << "create failed" << r.body;
        return s;
    }

private slots:
    // One server and client for the whole run.
    void initTestCase() { m_cloud = std::make_unique<CloudFixture>(); }

    // Sends one value of each type inside an invoices entry, reads the document back and checks
    // that each value keeps its type key and its exact form.
    void typedValuesRoundTrip()
    {
        const QJsonObject all{{"mapValue", QJsonObject{{"fields", QJsonObject{
            {"text", fx::str("Счёт, \"кавычки\"")},
            {"integer", QJsonObject{{"integerValue", 42}}},  // a number is taken and stored as a string
            {"big", QJsonObject{{"integerValue", "9007199254740993"}}},
            {"double", QJsonObject{{"doubleValue", 3.5}}},
            {"yes", QJsonObject{{"booleanValue", true}}},
            {"none", QJsonObject{{"nullValue", QJsonValue::Null}}},
            {"when", QJsonObject{{"timestampValue", "2014-10-02T15:01:23.045123Z"}}},
            {"empty", QJsonObject{{"arrayValue", QJsonObject{}}}},
            {"nested", QJsonObject{{"mapValue", QJsonObject{{"fields", QJsonObject{{"a", fx::str("b")}}}}}}},
        }}}}};
        // Passing the map as the only invoice puts it at invoices.arrayValue.values[0], which is
        // where the read below looks for it.
        const fx::Session s = customer({all});
        const HttpResult r = m_cloud->http.send("GET", fx::kDocs + "/users/" + s.uid, {}, fx::bearer(s.idToken));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value("name").toString(), kName + s.uid);
        // Walks the stored document back down to the fields of that first array entry.
        const QJsonObject stored = r.json.value("fields").toObject().value("invoices").toObject()
                                       .value("arrayValue").toObject().value("values").toArray().first()
                                       .toObject().value("mapValue").toObject().value("fields").toObject();
        // Whole objects are compared, so the type key must match and no extra key may appear.
        QCOMPARE(stored.value("integer").toObject(), (QJsonObject{{"integerValue", "42"}}));
        // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly; getting the same
        // string back shows the value was never turned into a double.
        QCOMPARE(stored.value("big").toObject(), (QJsonObject{{"integerValue", "9007199254740993"}}));
        QCOMPARE(stored.value("text").toObject(), fx::str("Счёт, \"кавычки\""));
        // Compared as a number rather than as an object.
        QCOMPARE(stored.value("double").toObject().value("doubleValue").toDouble(), 3.5);
        QCOMPARE(stored.value("none").toObject(), (QJsonObject{{"nullValue", QJsonValue::Null}}));
        // The timestamp must keep all six fractional digits verbatim.
        QCOMPARE(stored.value("when").toObject().value("timestampValue").toString(), QString("2014-10-02T15:01:23.045123Z"));
        // An arrayValue without a "values" key must come back in the same shape, not as an empty
        // "values" list.
        QCOMPARE(stored.value("empty").toObject(), (QJsonObject{{"arrayValue", QJsonObject{}}}));
        // The expected value is read from the request itself, so the nested map must survive
        // unchanged.
        QCOMPARE(stored.value("nested"), all.value("mapValue").toObject().value("fields").toObject().value("nested"));
    }

    // Checks that the error bodies for a missing document and for a refused delete match the
    // service's shape and wording exactly.
    void missingDocumentAndDeleteAnswerAsTheService()
    {
        // Signed up directly, so no document exists and m_users does not count this user.
        const fx::Session s = fx::signUp(m_cloud->http, "nodoc@lyra.local");
        const HttpResult missing = m_cloud->http.send("GET", fx::kDocs + "/users/" + s.uid, {}, fx::bearer(s.idToken));
        QCOMPARE(missing.status, 404);
        // The whole error object is compared, so the code, the message with the full document name
        // and the status must all match.
        QCOMPARE(missing.json, (QJsonObject{{"error", QJsonObject{
            {"code", 404}, {"message", QStringLiteral("Document \"%1\" not found.").arg(kName + s.uid)},
            {"status", "NOT_FOUND"}}}}));
        const fx::Session owner = customer();
        const HttpResult del = m_cloud->http.send("DELETE", fx::kDocs + "/users/" + owner.uid, {}, fx::bearer(owner.idToken));
        // Even the owner cannot delete their own document.
        QCOMPARE(del.status, 403);
        QCOMPARE(del.json, (QJsonObject{{"error", QJsonObject{
            {"code", 403}, {"message", "Missing or insufficient permissions."}, {"status", "PERMISSION_DENIED"}}}}));
        // The refused delete leaves the document readable.
        QCOMPARE(m_cloud->http.send("GET", fx::kDocs + "/users/" + owner.uid, {}, fx::bearer(owner.idToken)).status, 200);
    }

    // Checks that a PATCH with an update mask touches only the masked paths.
    void updateMaskChangesOnlyNamedFields()
    {
        const fx::Session s = customer({fx::entry("u1", "01.02.2026")});
        const QString path = fx::kDocs + "/users/" + s.uid;
        // Appending through a mask keeps "email" and "rool" though the body omits them.
        const HttpResult appended = m_cloud->http.patch(
            path + "?updateMask.fieldPaths=invoices",
            fx::fields({{"invoices", fx::list({fx::entry("u1", "01.02.2026"), fx::entry("u2", "02.02.2026")})}}),
            fx::bearer(s.idToken));
        QCOMPARE(appended.status, 200);
        const QJsonObject f = appended.json.value("fields").toObject();
        QCOMPARE(f.value("rool").toObject(), fx::str("customer"));
        // Two entries: the masked field was replaced by the body's list, not merged with the
        // stored one.
        QCOMPARE(f.value("invoices").toObject().value("arrayValue").toObject().value("values").toArray().size(), 2);

        // A masked field missing from the body is deleted.
        const fx::Session one = customer({fx::entry("only", "01.02.2026")});
        // The body carries no fields at all while the mask names invoices.
        const HttpResult removed = m_cloud->http.patch(fx::kDocs + "/users/" + one.uid + "?updateMask.fieldPaths=invoices",
                                                       fx::fields({}), fx::bearer(one.idToken));
        QCOMPARE(removed.status, 200);
        QVERIFY(!removed.json.value("fields").toObject().contains("invoices"));
        // Fields outside the mask stay even though the body omits them.
        QVERIFY(removed.json.value("fields").toObject().contains("email"));
    }

    // Each row gives how the precondition is sent, whether the document changed after its version
    // was read, whether an administrator writes, and the expected HTTP status and error status.
    void preconditions_data()
    {
        QTest::addColumn<QString>("form");  // how the precondition travels
        QTest::addColumn<bool>("stale");
        QTest::addColumn<bool>("byAdmin");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("errorStatus");

        // The rules judge first: a customer's stale append no longer appends to what is
        // stored, so they refuse it; an administrator's change passes them and the
        // precondition answers.
        QTest::addRow("RFC 3339, current") << "rfc3339" << false << false << 200 << "";
        QTest::addRow("RFC 3339, stale") << "rfc3339" << true << false << 403 << "PERMISSION_DENIED";
        QTest::addRow("RFC 3339, stale, administrator") << "rfc3339" << true << true << 400 << "FAILED_PRECONDITION";
        QTest::addRow("seconds and nanos, current") << "seconds" << false << false << 200 << "";
        QTest::addRow("seconds and nanos, stale, administrator") << "seconds" << true << true << 400 << "FAILED_PRECONDITION";
        QTest::addRow("commit, current") << "commit" << false << false << 200 << "";
        // When the version still matches, the administrator's replacing write passes both the
        // rules and the precondition.
        QTest::addRow("commit, current, administrator") << "commit" << false << true << 200 << "";
        QTest::addRow("commit, stale") << "commit" << true << false << 403 << "PERMISSION_DENIED";
        QTest::addRow("commit, stale, administrator") << "commit" << true << true << 400 << "FAILED_PRECONDITION";
        // exists=false on a document that is already stored fails with 409 even though nothing is
        // stale.
        QTest::addRow("exists=false on an existing document") << "absent" << false << false << 409 << "ALREADY_EXISTS";
        QTest::addRow("commit exists=false on an existing document") << "commit-absent" << false << false << 409 << "ALREADY_EXISTS";
    }

    // Reads the document's updateTime, optionally lets the owner change the document first, then
    // writes with a precondition built from the old time and checks who refuses the write and how.
    void preconditions()
    {
        QFETCH(QString, form);
        QFETCH(bool, stale);
        QFETCH(bool, byAdmin);
        QFETCH(int, status);
        QFETCH(QString, errorStatus);
        // Every row starts from a fresh customer whose invoice list holds only entry "a".
        const fx::Session s = customer({fx::entry("a", "01.02.2026")});
        const QString path = fx::kDocs + "/users/" + s.uid;
        // The version is read before any change; the regex requires exactly six fractional digits
        // and a trailing Z.
        QString version = m_cloud->http.send("GET", path, {}, fx::bearer(s.idToken)).json.value("updateTime").toString();
        QVERIFY(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z$)").match(version).hasMatch());
        const QJsonObject twoEntries{{"invoices", fx::list({fx::entry("a", "01.02.2026"), fx::entry("b", "02.02.2026")})}};
        // By default the owner writes their own document.
        QByteArray writerToken = s.idToken;
        QJsonObject change = twoEntries;
        if (byAdmin) {
            // For an administrator row a second customer is made and promoted. m_users now numbers
            // that new customer, so the email rebuilt below names the writer, not the owner s.
            writerToken = customer().idToken;
            QString error;
            QVERIFY(m_cloud->server().cloud().setRole(QStringLiteral("user%1@lyra.local").arg(m_users), "admin", &error));
            // The administrator replaces the list with one differently built entry instead of
            // appending, a change the owner's rules would not allow.
            change = {{"invoices", fx::list({fx::entry("a", "01.02.2026", "03.02.2026")})}};
        }
        // Appending "b" through the mask moves updateTime past version, so the old version no
        // longer matches.
        if (stale) {
            // Someone else's change lands first.
            QCOMPARE(m_cloud->http.patch(path + "?updateMask.fieldPaths=invoices", fx::fields(twoEntries),
                                         fx::bearer(s.idToken)).status, 200);
        }
        // The seconds-and-nanos form needs the version as a microsecond count.
        const auto micros = DocumentsApi::parseTime(version);
        QVERIFY(micros.has_value());
        HttpResult r;
        if (form.startsWith("commit")) {
            // "commit" carries the old updateTime as its precondition; "commit-absent" demands
            // that the document not exist.
            const QJsonObject current = form == "commit" ? QJsonObject{{"updateTime", version}}
                                                         : QJsonObject{{"exists", false}};
            const QJsonObject write{{"update", QJsonObject{{"name", kName + s.uid}, {"fields", change}}},
                                    {"updateMask", QJsonObject{{"fieldPaths", QJsonArray{"invoices"}}}},
                                    {"currentDocument", current}};
            // A single write whose update, mask and currentDocument mirror the query parameters of
            // the PATCH form.
            r = m_cloud->http.post(fx::kDocs + ":commit", {{"writes", QJsonArray{write}}}, fx::bearer(writerToken));
            if (status == 200) {
                QCOMPARE(r.json.value("writeResults").toArray().size(), 1);
                // Compared as strings: both times have the same fixed-width format, so string
                // order is time order.
                QVERIFY(r.json.value("commitTime").toString() > version);
            }
        } else {
            QString query = "?updateMask.fieldPaths=invoices";
            // The version holds ':' characters, so it is percent-encoded before going into the
            // query.
            if (form == "rfc3339")
                query += "&currentDocument.updateTime=" + QUrl::toPercentEncoding(version);
            else if (form == "seconds")
                query += QStringLiteral("&currentDocument.updateTime.seconds=%1&currentDocument.updateTime.nanos=%2")
                             .arg(*micros / 1000000).arg((*micros % 1000000) * 1000);
            else
                query += "&currentDocument.exists=false";
            r = m_cloud->http.patch(path + query, fx::fields(change), fx::bearer(writerToken));
        }
        // On a mismatch the response body is printed.
        QVERIFY2(r.status == status, r.body);
        if (status != 200) {
            QCOMPARE(r.errorStatus(), errorStatus);
            // The message is checked only for ALREADY_EXISTS, where it must name the full
            // document.
            if (errorStatus == "ALREADY_EXISTS")
                QCOMPARE(r.errorMessage(), "Document already exists: " + kName + s.uid);
        }
    }

    // A PATCH with exists=true on a document not yet stored counts as an update, so the owner's
    // rules refuse it with 403 and nothing is created.
    void existsTrueOnMissingDocumentIsAnUpdateTheRulesRefuse()
    {
        const fx::Session s = fx::signUp(m_cloud->http, "later@lyra.local");
        const HttpResult r = m_cloud->http.patch(fx::kDocs + "/users/" + s.uid + "?currentDocument.exists=true",
                                                 customerDoc("later@lyra.local"), fx::bearer(s.idToken));
        QCOMPARE(r.status, 403);
        QCOMPARE(m_cloud->http.send("GET", fx::kDocs + "/users/" + s.uid, {}, fx::bearer(s.idToken)).status, 404);
    }

    // Six masked patches in a row must each return a later updateTime while createTime stays
    // fixed.
    void updateTimesStrictlyIncrease()
    {
        const fx::Session s = customer();
        // The document was created without invoices, so the first patch adds the field.
        const QString path = fx::kDocs + "/users/" + s.uid + "?updateMask.fieldPaths=invoices";
        QJsonArray entries;
        QString previous;
        QString created;
        // The list grows by one entry each round, so every write really changes the document.
        for (int i = 0; i < 6; ++i) {
            entries.append(fx::entry(QString::number(i), "01.02.2026"));
            const HttpResult r = m_cloud->http.patch(path, fx::fields({{"invoices", fx::list(entries)}}), fx::bearer(s.idToken));
            QCOMPARE(r.status, 200);
            const QString time = r.json.value("updateTime").toString();
            // previous starts empty, so the first comparison always passes; later ones rely on the
            // fixed-width time format for string order.
            QVERIFY2(time > previous, qPrintable(time + " after " + previous));
            // createTime is taken from the first answer and must repeat in all later ones.
            if (created.isEmpty())
                created = r.json.value("createTime").toString();
            QCOMPARE(r.json.value("createTime").toString(), created);  // creation time stays
            previous = time;
        }
    }

    // An administrator lists the users collection in pages of at most two and must see every
    // document once, in name order; a large page size must return everything at once.
    void adminListsInPages()
    {
        // This customer is promoted; m_users numbers them at this point.
        const fx::Session admin = customer();
        QString error;
        QVERIFY(m_cloud->server().cloud().setRole(QStringLiteral("user%1@lyra.local").arg(m_users), "admin", &error));
        // Three more documents, so the listing needs several pages.
        for (int i = 0; i < 3; ++i)
            customer();
        QStringList seen;
        QString token;
        int pages = 0;
        // Follows nextPageToken until it is empty; the cap of 50 pages stops the loop if the token
        // never empties.
        do {
            QString query = "?pageSize=2";
            if (!token.isEmpty())
                query += "&pageToken=" + QUrl::toPercentEncoding(token);
            const HttpResult r = m_cloud->http.send("GET", fx::kDocs + "/users" + query, {}, fx::bearer(admin.idToken));
            QCOMPARE(r.status, 200);
            const QJsonArray docs = r.json.value("documents").toArray();
            QVERIFY(docs.size() <= 2);
            for (const QJsonValue &doc : docs)
                seen.append(doc.toObject().value("name").toString());
            token = r.json.value("nextPageToken").toString();
            ++pages;
        } while (!token.isEmpty() && pages < 50);
        // Every user made through customer() has a document, and no other user in this file does,
        // so the count must equal m_users.
        QCOMPARE(seen.size(), m_users);
        QStringList sorted = seen;
        sorted.sort();
        // Matching its sorted copy means the pages came in name order.
        QCOMPARE(seen, sorted);  // by name, no repeats
        // The set is as large as the list only if no name repeats across pages.
        QCOMPARE(QSet<QString>(seen.cbegin(), seen.cend()).size(), seen.size());

        // A page size above the document count yields one page and no nextPageToken.
        const HttpResult all = m_cloud->http.send("GET", fx::kDocs + "/users?pageSize=1024", {}, fx::bearer(admin.idToken));
        QCOMPARE(all.json.value("documents").toArray().size(), m_users);
        QVERIFY(!all.json.contains("nextPageToken"));
    }

    // Malformed or refused requests, each with its expected HTTP status and error status.
    void badRequests_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("errorStatus");
        // OWN is replaced with the requesting customer's uid in badRequests.
        const QString own = "/users/OWN?updateMask.fieldPaths=invoices";
        QTest::addRow("malformed JSON") << QByteArray("PATCH") << own << QByteArray("{\"fields\": {") << 400 << "INVALID_ARGUMENT";
        QTest::addRow("JSON that is no object") << QByteArray("PATCH") << own << QByteArray("[1,2]") << 400 << "INVALID_ARGUMENT";
        QTest::addRow("value of no known type") << QByteArray("PATCH") << own
                                                << QByteArray(R"({"fields":{"invoices":{"fooValue":1}}})") << 400 << "INVALID_ARGUMENT";
        // A number under stringValue is refused, while integerValue accepts one.
        QTest::addRow("string value that is a number") << QByteArray("PATCH") << own
                                                       << QByteArray(R"({"fields":{"invoices":{"stringValue":5}}})") << 400 << "INVALID_ARGUMENT";
        QTest::addRow("value naming two types") << QByteArray("PATCH") << own
                                                << QByteArray(R"({"fields":{"invoices":{"stringValue":"a","booleanValue":true}}})") << 400 << "INVALID_ARGUMENT";
        // exists must be true or false; any other word is a bad argument.
        QTest::addRow("bad precondition") << QByteArray("PATCH") << "/users/OWN?currentDocument.exists=maybe"
                                          << QByteArray(R"({"fields":{}})") << 400 << "INVALID_ARGUMENT";
        QTest::addRow("bad update time") << QByteArray("PATCH") << "/users/OWN?currentDocument.updateTime=yesterday"
                                         << QByteArray(R"({"fields":{}})") << 400 << "INVALID_ARGUMENT";
        // A page token the server never issued; its path is the only one that starts with
        // "/users?", so only this row runs as administrator.
        QTest::addRow("bad page token") << QByteArray("GET") << "/users?pageToken=bm9wZQ" << QByteArray() << 400 << "INVALID_ARGUMENT";
        // A collection other than users is refused by the rules, not reported missing.
        QTest::addRow("another collection") << QByteArray("GET") << "/orders/x" << QByteArray() << 403 << "PERMISSION_DENIED";
        // A path with dot segments matches no route.
        QTest::addRow("unknown route") << QByteArray("GET") << "/../../../nowhere" << QByteArray() << 404 << "NOT_FOUND";
    }

    // Sends each bad request as a fresh customer, checks the error code and status, then checks
    // that the document is unchanged and the server still answers.
    void badRequests()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, errorStatus);
        const fx::Session s = customer({fx::entry("a", "01.02.2026")});
        // Listing is allowed only to an administrator, so the newest customer is promoted for
        // listing rows.
        const bool asAdmin = path.startsWith("/users?");
        if (asAdmin) {
            QString error;
            QVERIFY(m_cloud->server().cloud().setRole(QStringLiteral("user%1@lyra.local").arg(m_users), "admin", &error));
        }
        // The path is copied first because QString::replace changes its string in place.
        const HttpResult r = m_cloud->http.send(method, fx::kDocs + QString(path).replace("OWN", s.uid), body,
                                                fx::bearer(s.idToken));
        QVERIFY2(r.status == status, r.body);
        // The code in the error body must equal the HTTP status.
        QCOMPARE(r.json.value("error").toObject().value("code").toInt(), status);
        QCOMPARE(r.errorStatus(), errorStatus);
        // The document is unchanged and the server still answers.
        const HttpResult after = m_cloud->http.send("GET", fx::kDocs + "/users/" + s.uid, {}, fx::bearer(s.idToken));
        QCOMPARE(after.status, 200);
        // The document still holds exactly its original one-entry list.
        QCOMPARE(after.json.value("fields").toObject().value("invoices").toObject(), fx::list({fx::entry("a", "01.02.2026")}));
    }

    // A body over the size limit is refused with 413 and the document is left as it was.
    void oversizedBodyIsRefused()
    {
        const fx::Session s = customer();
        // The body carries 3 * 1024 * 1024 = 3145728 characters inside one string value. It has no
        // mask, yet it must be refused before it could replace the document.
        const QByteArray huge = "{\"fields\":{\"invoices\":{\"stringValue\":\"" + QByteArray(3 * 1024 * 1024, 'x') + "\"}}}";
        const HttpResult r = m_cloud->http.send("PATCH", fx::kDocs + "/users/" + s.uid, huge, fx::bearer(s.idToken));
        QCOMPARE(r.status, 413);
        QCOMPARE(r.json.value("error").toObject().value("code").toInt(), 413);
        // The document is still there.
        QCOMPARE(m_cloud->http.send("GET", fx::kDocs + "/users/" + s.uid, {}, fx::bearer(s.idToken)).status, 200);
    }

    void garbageOnTheWireLeavesTheServerRunning_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addRow("binary noise") << QByteArray("\x00\xff\x13\x37garbage\r\n\r\n", 17);
        QTest::addRow("request line only") << QByteArray("GET\r\n\r\n");
        // A negative Content-Length that the body does not match.
        QTest::addRow("lying content length") << QByteArray("POST /v1/x HTTP/1.1\r\nContent-Length: -5\r\n\r\nabc");
        QTest::addRow("header without colon") << QByteArray("GET / HTTP/1.1\r\nnonsense\r\n\r\n");
        // Percent escapes that are cut short or hold no hex digits.
        QTest::addRow("percent escapes cut short") << QByteArray("GET /v1/projects/%E0%A/databases/%/documents/users/%ZZ HTTP/1.1\r\nHost: x\r\n\r\n");
        QTest::addRow("query of separators") << QByteArray("GET /v0/b/demo-lyra.appspot.com/o/x?&&==&=&alt=&token HTTP/1.1\r\nHost: x\r\n\r\n");
    }

    // Writes raw bytes on a socket, accepts either silence or a 4xx status line, and then checks
    // that the server still serves a normal request.
    void garbageOnTheWireLeavesTheServerRunning()
    {
        QFETCH(QByteArray, bytes);
        QTcpSocket socket;
        // A raw socket sends the bytes exactly as given, bypassing the test client's request
        // building.
        socket.connectToHost(QHostAddress::LocalHost, m_cloud->server().port());
        QVERIFY(socket.waitForConnected(5000));
        socket.write(bytes);
        socket.waitForBytesWritten(1000);
        // A short wait: the server may answer, close the connection or stay silent.
        socket.waitForReadyRead(500);
        const QByteArray answer = socket.readAll();
        // On failure the answer itself is printed.
        QVERIFY2(answer.isEmpty() || answer.startsWith("HTTP/1.1 4"), answer.constData());
        // Drops the connection at once without a graceful close.
        socket.abort();
        // The server must still answer a plain request afterwards.
        QCOMPARE(m_cloud->http.send("GET", "/").status, 200);
    }

    void wrongAuthorizationIsUnauthenticated_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addRow("garbage token") << QByteArray("Bearer not.a.token");
        // Three dot-separated parts with an empty last part, so the token carries no signature.
        QTest::addRow("unsigned token") << QByteArray("Bearer eyJhbGciOiJub25lIn0.eyJzdWIiOiJ4IiwiYXVkIjoiZGVtby1seXJhIn0.");
        QTest::addRow("other scheme") << QByteArray("Basic dXNlcjpwYXNz");
    }

    // Each row sends its Authorization header raw; the request must fail with 401 UNAUTHENTICATED,
    // not 404, although no document named x was ever made.
    void wrongAuthorizationIsUnauthenticated()
    {
        QFETCH(QByteArray, header);
        const HttpResult r = m_cloud->http.send("GET", fx::kDocs + "/users/x", {}, {{"Authorization", header}});
        QCOMPARE(r.status, 401);
        QCOMPARE(r.errorStatus(), QString("UNAUTHENTICATED"));
    }
};

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestLocalCloudDocuments)
#include "test_localcloud_documents.moc"
