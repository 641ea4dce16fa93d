// The document database client against our local cloud (with the project's
// access rules) and, when installed, the vendor's database emulator (open
// rules, so every value type and the list limit can be exercised). The
// emulator reads the claims of the local cloud's tokens without checking
// their signature, so one local cloud signs users in for both.

#include "cloud/auth_client.h"
#include "cloud/cloud_errors.h"
#include "cloud/firestore_client.h"
#include "cloud_test_backends.h"
#include "coro_test.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QTest>

#include <memory>

using namespace lyra;
using namespace lyra::testing;

namespace {
// Stored as an int in the "peer" data column.
enum Peer { Local, Emulator };

// One invoice record as stored in a user's "invoices" array: the file address, a formed date, and
// empty paid and shipped marks.
QVariantMap entry(const QString &url)
{
    return {{"url", url}, {"formed", "05.03.2024"}, {"paid", ""}, {"shipped", ""}};
}
} // namespace

class TestFirestoreClient : public QObject {
    Q_OBJECT

private:
    LocalCloud m_local;
    FirestoreEmulator m_emulator;
    // The reason the emulator could not start; it stays empty when the emulator is running.
    QString m_emulatorMissing;
    QNetworkAccessManager m_nam;

    // Sign-in always goes through the local cloud. For the emulator only the database address
    // changes (its url plus "/v1"), so the local cloud's tokens are sent to the emulator.
    Settings settingsOf(int peer) const
    {
        Settings s = settingsFor(m_local.url());
        if (peer == Emulator)
            s.firestoreUrl = QUrl(m_emulator.url().toString() + QStringLiteral("/v1"));
        return s;
    }
    bool peerMissing(int peer) const { return peer == Emulator && !m_emulatorMissing.isEmpty(); }
    // A new signed-up user; the client lives as long as the test object.
    AuthClient *newUser(int peer, QString *email = nullptr)
    {
        auto *auth = new AuthClient(settingsOf(peer), &m_nam, this);
        const QString address = uniqueEmail(QStringLiteral("db"));
        // Callers read currentUser().uid straight after this, so the client must be signed in once
        // signUp completes.
        runTask(auth->signUp(address, QStringLiteral("secret1")));
        if (email)
            *email = address;
        return auth;
    }
    static void addPeerRows()
    {
        QTest::addColumn<int>("peer");
        QTest::addRow("local cloud") << int(Local);
        QTest::addRow("database emulator") << int(Emulator);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_local.start({}, &error), qPrintable(error));
        // A failed emulator start is not fatal. The reason is kept, and every emulator row skips
        // with it.
        m_emulator.start(&m_emulatorMissing);
    }

    void ownDocumentRoundTrip_data() { addPeerRows(); }
    void ownDocumentRoundTrip()
    {
        QFETCH(int, peer);
        if (peerMissing(peer))
            QSKIP(qPrintable(m_emulatorMissing));
        QString email;
        AuthClient *auth = newUser(peer, &email);
        FirestoreClient db(settingsOf(peer), auth, &m_nam);
        const QString uid = auth->currentUser().uid;

        // Before any write the user's own document is absent. Only DocumentNotFound is caught, so
        // any other error type fails the test.
        try {
            runTask(db.getDocument("users", uid));
            QFAIL("a missing document must fail");
        } catch (const DocumentNotFound &e) {
            QCOMPARE(e.status(), QStringLiteral("NOT_FOUND"));
            QCOMPARE(e.httpStatus(), 404);
            QVERIFY(e.text().startsWith(QLatin1String("FirestoreError: NOT_FOUND: ")));
        }

        const QVariantMap created{{"email", email}, {"rool", "customer"}};
        // setDocument returns the document's update time, which serves below as its version.
        const QString createdAt = runTask(db.setDocument("users", uid, created));
        QVERIFY(!createdAt.isEmpty());
        FirestoreDocument doc = runTask(db.getDocument("users", uid));
        QCOMPARE(doc.id, uid);
        QCOMPARE(doc.name, "projects/demo-lyra/databases/(default)/documents/users/" + uid);
        QCOMPARE(doc.fields, created);
        QCOMPARE(doc.updateTime, createdAt);
        QVERIFY(!doc.fields.value("invoices").isValid()); // absent reads as null

        // Only the named field changes.
        const QVariantMap update{{"invoices", QVariantList{entry("https://x/1")}}};
        // An update returns a new update time, which must differ from the creation time.
        const QString updatedAt = runTask(db.updateDocument("users", uid, update));
        doc = runTask(db.getDocument("users", uid));
        QCOMPARE(doc.updateTime, updatedAt);
        QVERIFY(updatedAt != createdAt);
        // The fields not named in the update keep their values.
        QCOMPARE(doc.fields.value("email").toString(), email);
        QCOMPARE(doc.fields.value("rool").toString(), QStringLiteral("customer"));
        QCOMPARE(doc.fields.value("invoices"), QVariant(QVariantList{entry("https://x/1")}));
    }

    void preconditions_data() { addPeerRows(); }
    void preconditions()
    {
        QFETCH(int, peer);
        if (peerMissing(peer))
            QSKIP(qPrintable(m_emulatorMissing));
        QString email;
        AuthClient *auth = newUser(peer, &email);
        FirestoreClient db(settingsOf(peer), auth, &m_nam);
        const QString uid = auth->currentUser().uid;
        runTask(db.setDocument("users", uid, {{"email", email}, {"rool", "customer"}}));
        const QString version = runTask(db.getDocument("users", uid)).updateTime;

        // Turns an update into "OK" or the error's status, so each precondition case is a single
        // comparison.
        auto statusOf = [&](const QVariantMap &fields, const FirestorePrecondition &pre) {
            try {
                runTask(db.updateDocument("users", uid, fields, pre));
                return QStringLiteral("OK");
            } catch (const FirestoreError &e) {
                return e.status();
            }
        };
        // The first update at this version succeeds and moves updateTime on. The same precondition
        // then fails as stale, and the reread shows the refused write left one invoice.
        FirestorePrecondition atVersion;
        atVersion.updateTime = version;
        // The matching version is taken, and then it is stale.
        QCOMPARE(statusOf({{"invoices", QVariantList{entry("https://x/1")}}}, atVersion), QStringLiteral("OK"));
        QCOMPARE(statusOf({{"invoices", QVariantList{entry("https://x/1"), entry("https://x/2")}}}, atVersion),
                 QStringLiteral("FAILED_PRECONDITION"));
        QCOMPARE(runTask(db.getDocument("users", uid)).fields.value("invoices").toList().size(), 1);

        FirestorePrecondition mustExist;
        mustExist.exists = true;
        QCOMPARE(statusOf({{"invoices", QVariantList{entry("https://x/1"), entry("https://x/3")}}}, mustExist),
                 QStringLiteral("OK"));
        // exists = false on a document that already exists gives ALREADY_EXISTS, not
        // FAILED_PRECONDITION.
        FirestorePrecondition mustBeNew;
        mustBeNew.exists = false;
        QCOMPARE(statusOf({{"invoices", QVariantList{entry("https://x/1"), entry("https://x/3"), entry("https://x/4")}}},
                          mustBeNew),
                 QStringLiteral("ALREADY_EXISTS"));
    }

    void updateOfAMissingDocumentThatMustExist()
    {
        // Emulator only: our local cloud, like the hosted rules, judges such a
        // write as an update of nothing and refuses it before the precondition.
        const int peer = Emulator;
        if (peerMissing(peer))
            QSKIP(qPrintable(m_emulatorMissing));
        QString email;
        AuthClient *auth = newUser(peer, &email);
        FirestoreClient db(settingsOf(peer), auth, &m_nam);
        FirestorePrecondition mustExist;
        mustExist.exists = true;
        // Fields the rules would let create, so only the precondition refuses.
        QVERIFY_THROWS_EXCEPTION(DocumentNotFound,
                                 runTask(db.updateDocument("users", auth->currentUser().uid,
                                                           {{"email", email}, {"rool", "customer"}}, mustExist)));
        // The refused write created nothing: the document still reads as missing.
        QVERIFY_THROWS_EXCEPTION(DocumentNotFound, runTask(db.getDocument("users", auth->currentUser().uid)));
    }

    void accessIsChecked()
    {
        // Our local cloud carries the project's rules: another user's
        // document and the list are refused to a customer.
        QString email;
        AuthClient *owner = newUser(Local, &email);
        FirestoreClient ownerDb(settingsOf(Local), owner, &m_nam);
        // The owner's document exists, so the stranger is refused for access and not because the
        // document is absent.
        runTask(ownerDb.setDocument("users", owner->currentUser().uid, {{"email", email}, {"rool", "customer"}}));
        AuthClient *stranger = newUser(Local);
        FirestoreClient db(settingsOf(Local), stranger, &m_nam);
        const QString denied = QStringLiteral("FirestoreError: PERMISSION_DENIED: Missing or insufficient permissions.");
        try {
            runTask(db.getDocument("users", owner->currentUser().uid));
            QFAIL("reading another account's document must fail");
        } catch (const FirestoreError &e) {
            QCOMPARE(e.text(), denied);
            QCOMPARE(e.httpStatus(), 403);
        }
        try {
            runTask(db.listCollection("users"));
            QFAIL("a customer's list must fail");
        } catch (const FirestoreError &e) {
            QCOMPARE(e.text(), denied);
        }
    }

    // A separate cloud keeps the users collection to exactly these three documents. The list is
    // compared whole, and the role change stays out of the shared cloud.
    void administratorListsEveryDocument()
    {
        LocalCloud cloud;
        QString error;
        QVERIFY2(cloud.start({}, &error), qPrintable(error));
        const Settings settings = settingsFor(cloud.url());
        QStringList uids;
        QString adminEmail;
        for (int i = 0; i < 3; ++i) {
            auto *auth = new AuthClient(settings, &m_nam, this);
            const QString email = uniqueEmail(QStringLiteral("list"));
            runTask(auth->signUp(email, QStringLiteral("secret1")));
            FirestoreClient db(settings, auth, &m_nam);
            runTask(db.setDocument("users", auth->currentUser().uid, {{"email", email}, {"rool", "customer"}}));
            uids.append(auth->currentUser().uid);
            // The last address signed up here is the one made administrator. Its own document is
            // one of the three.
            adminEmail = email;
        }
        QByteArray output;
        QCOMPARE(cloud.runTool({"set-role", "--data", cloud.dataDir(), adminEmail, "admin"}, &output), 0);
        // A new client signs in after set-role. The clients created in the loop are not used for
        // the list.
        AuthClient admin(settings, &m_nam);
        runTask(admin.signIn(adminEmail, QStringLiteral("secret1")));
        FirestoreClient db(settings, &admin, &m_nam);
        const QList<FirestoreDocument> docs = runTask(db.listCollection("users"));
        QStringList listed;
        for (const FirestoreDocument &d : docs) {
            listed.append(d.id);
            QVERIFY(d.fields.contains("email"));
            QVERIFY(!d.updateTime.isEmpty());
        }
        // Document names end in the uid, so name order is the sorted order of the uids.
        uids.sort();
        QCOMPARE(listed, uids); // in the order of their names
    }

    // Emulator only: its open rules allow a "values" collection.
    void everyValueTypeRoundTrips()
    {
        if (peerMissing(Emulator))
            QSKIP(qPrintable(m_emulatorMissing));
        AuthClient *auth = newUser(Emulator);
        FirestoreClient db(settingsOf(Emulator), auth, &m_nam);
        // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so the integer must
        // round-trip without passing through a double. The map also covers Cyrillic text, a
        // timestamp with milliseconds, null, empty lists and maps, nesting, and a key with a space
        // and a dash.
        const QVariantMap fields{
            {"text", QStringLiteral("Счет ГКП1-123456789.pdf")},
            {"big", qint64(9007199254740993)},
            {"double", 2.25},
            {"flag", false},
            {"nothing", QVariant()},
            {"when", QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30, 456), Qt::UTC)},
            {"empty", QVariantList{}},
            // (The service allows no array directly inside an array.)
            {"list", QVariantList{qint64(1), QStringLiteral("two"), QVariantMap{{"k", true}, {"inner", QVariantList{}}}}},
            {"map", QVariantMap{{"inner", QVariantMap{{"deep", QStringLiteral("x")}}}, {"none", QVariantMap{}}}},
            {"odd key-name", QStringLiteral("kept")}};
        runTask(db.setDocument("values", "all", fields));
        // The whole map is compared, so every value must come back with the same type, for example
        // qint64 rather than int, and a UTC QDateTime.
        QCOMPARE(runTask(db.getDocument("values", "all")).fields, fields);

        // An update names only its fields, even one needing a quoted path.
        runTask(db.updateDocument("values", "all", {{"odd key-name", QStringLiteral("changed")}}));
        QVariantMap expected = fields;
        expected["odd key-name"] = QStringLiteral("changed");
        QCOMPARE(runTask(db.getDocument("values", "all")).fields, expected);

        // A set replaces the whole document.
        runTask(db.setDocument("values", "all", {{"only", qint64(1)}}));
        // A set replaces the document: none of the earlier fields remain.
        QCOMPARE(runTask(db.getDocument("values", "all")).fields, (QVariantMap{{"only", qint64(1)}}));
    }

    void listIsOneRequestOfAtMost1024()
    {
        if (peerMissing(Emulator))
            QSKIP(qPrintable(m_emulatorMissing));
        AuthClient *auth = newUser(Emulator);
        FirestoreClient db(settingsOf(Emulator), auth, &m_nam);
        // Writing listPageSize + 6 documents guarantees more than one page's worth. The ids are
        // padded to five digits, so name order equals number order: d00010 follows d00009, whereas
        // an unpadded "d10" would sort before "d9".
        for (int i = 0; i < FirestoreClient::listPageSize + 6; ++i)
            runTask(db.setDocument("bulk", QStringLiteral("d%1").arg(i, 5, 10, QLatin1Char('0')), {{"n", qint64(i)}}));
        // One page only: the service may give fewer than asked (the emulator
        // gives 150), never more, starting with the first names.
        const QList<FirestoreDocument> docs = runTask(db.listCollection("bulk"));
        QVERIFY(!docs.isEmpty());
        QVERIFY(docs.size() <= FirestoreClient::listPageSize);
        for (int i = 0; i < docs.size(); ++i) {
            QCOMPARE(docs.at(i).id, QStringLiteral("d%1").arg(i, 5, 10, QLatin1Char('0')));
            QCOMPARE(docs.at(i).fields.value("n").toLongLong(), i);
        }
        // An empty or absent collection lists as zero documents, not as an error.
        QCOMPARE(runTask(db.listCollection("empty-collection")).size(), 0);
    }

    void badIdsAreRefusedBeforeSending_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addRow("empty") << "";
        QTest::addRow("a slash") << "a/b";
        QTest::addRow("parent") << "..";
        QTest::addRow("self") << ".";
    }
    // httpStatus 0 shows the refusal happened in the client before any request was sent.
    void badIdsAreRefusedBeforeSending()
    {
        QFETCH(QString, id);
        AuthClient *auth = newUser(Local);
        FirestoreClient db(settingsOf(Local), auth, &m_nam);
        try {
            runTask(db.getDocument("users", id));
            QFAIL("must be refused");
        } catch (const FirestoreError &e) {
            QCOMPARE(e.status(), QStringLiteral("INVALID_ARGUMENT"));
            QCOMPARE(e.httpStatus(), 0);
        }
    }

    // This client has never signed in, so the call fails with NotSignedIn.
    void signedOutCallsFail()
    {
        AuthClient auth(settingsOf(Local), &m_nam);
        FirestoreClient db(settingsOf(Local), &auth, &m_nam);
        QVERIFY_THROWS_EXCEPTION(NotSignedIn, runTask(db.getDocument("users", "x")));
    }
};

QTEST_GUILESS_MAIN(TestFirestoreClient)
#include "test_firestore_client.moc"
