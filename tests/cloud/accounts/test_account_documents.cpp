// The account documents against our local cloud and, when installed, the
// vendor's database emulator loaded with the rules file we ship
// (deploy/firebase/firestore.rules), so every write the app makes is proven
// to pass those rules. Users sign in at the local cloud; the emulator reads
// the claims of its tokens.

#include "cloud/account_documents.h"
#include "cloud/auth_client.h"
#include "cloud/cloud_errors.h"
#include "cloud/firestore_client.h"
#include "cloud_test_backends.h"
#include "coro_test.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QSet>
#include <QTest>

#include <memory>

using namespace lyra;
using namespace lyra::testing;

namespace {
// With Emulator, only the database calls go to the emulator; sign-in still happens at the local
// cloud, as settingsOf shows.
enum Peer { Local, Emulator };

// auth is owned through its Qt parent, the test object; db and docs are owned here. Members are
// destroyed in reverse order, so docs goes before db and db before the auth it uses.
struct Account {
    AuthClient *auth = nullptr;
    std::unique_ptr<FirestoreClient> db;
    std::unique_ptr<AccountDocuments> docs;
    QString uid;
    QString email;
};

QCoro::Task<> appendMany(AccountDocuments *docs, QString prefix, int count)
{
    for (int i = 0; i < count; ++i)
        co_await docs->appendInvoice(QStringLiteral("https://files/%1/%2").arg(prefix).arg(i));
}

// The caller creates both tasks before this runs, and QCoro tasks start eagerly, so they already
// overlap; awaiting them one after the other only waits until both are done.
QCoro::Task<> both(QCoro::Task<> a, QCoro::Task<> b)
{
    co_await std::move(a);
    co_await std::move(b);
}

QStringList urlsOf(const QList<InvoiceEntry> &entries)
{
    QStringList urls;
    for (const InvoiceEntry &e : entries)
        urls.append(e.url);
    return urls;
}
} // namespace

class TestAccountDocuments : public QObject {
    Q_OBJECT

private:
    LocalCloud m_local;
    FirestoreEmulator m_emulator;
    // Holds the reason the emulator could not start; an empty string means it is available.
    QString m_emulatorMissing;
    QNetworkAccessManager m_nam;
    // Accounts stay alive for the whole test object, so the references that signIn returns stay
    // valid; unique_ptr keeps each Account in place when the vector grows.
    std::vector<std::unique_ptr<Account>> m_accounts;

    // For the Emulator row only firestoreUrl changes, to the emulator's address with "/v1" added.
    Settings settingsOf(int peer) const
    {
        Settings s = settingsFor(m_local.url());
        if (peer == Emulator)
            s.firestoreUrl = QUrl(m_emulator.url().toString() + QStringLiteral("/v1"));
        return s;
    }
    bool peerMissing(int peer) const { return peer == Emulator && !m_emulatorMissing.isEmpty(); }
    static void addPeerRows()
    {
        QTest::addColumn<int>("peer");
        QTest::addRow("local cloud") << int(Local);
        QTest::addRow("database emulator with the shipped rules") << int(Emulator);
    }
    // The password is always "secret1", the one newAccount signs up with.
    Account &signIn(int peer, const QString &email)
    {
        auto account = std::make_unique<Account>();
        // Parented to the test object, so the client outlives the test function that created it.
        account->auth = new AuthClient(settingsOf(peer), &m_nam, this);
        runTask(account->auth->signIn(email, QStringLiteral("secret1")));
        account->uid = account->auth->currentUser().uid;
        account->email = email;
        account->db = std::make_unique<FirestoreClient>(settingsOf(peer), account->auth, &m_nam);
        account->docs = std::make_unique<AccountDocuments>(account->db.get(), account->auth);
        m_accounts.push_back(std::move(account));
        return *m_accounts.back();
    }
    // A signed-up account whose document was created as at sign-up.
    Account &newAccount(int peer)
    {
        const QString email = uniqueEmail(QStringLiteral("acct"));
        {
            // Sign-up runs on a throwaway client in its own scope, so the client that signIn makes
            // starts from a plain sign-in.
            AuthClient auth(settingsOf(peer), &m_nam);
            runTask(auth.signUp(email, QStringLiteral("secret1")));
        }
        Account &account = signIn(peer, email);
        // The email is padded with blanks so that the check of the stored fields shows that create
        // trims them.
        runTask(account.docs->create(account.uid, QStringLiteral("  ") + email + QStringLiteral(" ")));
        return account;
    }
    // The role is set outside the app: the local cloud's tool, or the
    // emulator's rule-free "owner" access.
    void makeAdmin(int peer, const Account &account)
    {
        if (peer == Local) {
            // QCOMPARE here returns only from makeAdmin, so the caller must check
            // currentTestFailed itself.
            QCOMPARE(m_local.runTool({"set-role", "--data", m_local.dataDir(), account.email, "admin"}), 0);
            return;
        }
        // The PATCH changes only "rool" because of updateMask.fieldPaths; "Bearer owner" skips the
        // rules under test, since a customer may not raise his own role.
        const QByteArray answer =
            rawHttp(m_emulator.port(), "PATCH",
                    "/v1/projects/demo-lyra/databases/(default)/documents/users/" + account.uid.toUtf8()
                        + "?updateMask.fieldPaths=rool",
                    R"({"fields":{"rool":{"stringValue":"admin"}}})", "application/json", 3000,
                    "Authorization: Bearer owner\r\n");
        QVERIFY2(httpStatus(answer) == 200, answer.constData());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_local.start({}, &error), qPrintable(error));
        QFile rules(QStringLiteral(LYRA_SOURCE_DIR "/deploy/firebase/firestore.rules"));
        QVERIFY2(rules.open(QIODevice::ReadOnly), "deploy/firebase/firestore.rules is missing");
        // A failed emulator start does not fail the run: it only fills m_emulatorMissing, and the
        // Emulator rows are then skipped.
        m_emulator.start(&m_emulatorMissing, rules.readAll());
    }

    void freshAccountHasNoInvoices_data() { addPeerRows(); }
    void freshAccountHasNoInvoices()
    {
        QFETCH(int, peer);
        if (peerMissing(peer))
            QSKIP(qPrintable(m_emulatorMissing));
        Account &a = newAccount(peer);
        QCOMPARE(runTask(a.docs->role(a.uid)), QStringLiteral("customer"));
        QCOMPARE(runTask(a.docs->ownInvoices()).size(), 0);
        const FirestoreDocument doc = runTask(a.db->getDocument("users", a.uid));
        // Exactly these two fields are stored: a fresh account has no invoice field at all.
        QCOMPARE(doc.fields, (QVariantMap{{"email", a.email}, {"rool", "customer"}})); // blanks trimmed
    }

    void appendKeepsOrderAndTheOtherFields_data() { addPeerRows(); }
    void appendKeepsOrderAndTheOtherFields()
    {
        QFETCH(int, peer);
        if (peerMissing(peer))
            QSKIP(qPrintable(m_emulatorMissing));
        Account &a = newAccount(peer);
        // The injected date is stored as dd.MM.yyyy, so 5 March 2024 becomes "05.03.2024".
        a.docs->setToday([] { return QDate(2024, 3, 5); });
        runTask(a.docs->appendInvoice("https://files/1"));
        a.docs->setToday([] { return QDate(2024, 3, 6); });
        runTask(a.docs->appendInvoice("https://files/2"));
        const QList<InvoiceEntry> expected{{"https://files/1", "05.03.2024", "", ""},
                                           {"https://files/2", "06.03.2024", "", ""}};
        QCOMPARE(runTask(a.docs->ownInvoices()), expected);
        const FirestoreDocument doc = runTask(a.db->getDocument("users", a.uid));
        QCOMPARE(doc.fields.value("email").toString(), a.email);
        QCOMPARE(doc.fields.value("rool").toString(), QStringLiteral("customer"));
    }

    void administratorMovesInvoicesOn_data() { addPeerRows(); }
    void administratorMovesInvoicesOn()
    {
        QFETCH(int, peer);
        if (peerMissing(peer))
            QSKIP(qPrintable(m_emulatorMissing));
        Account &customer = newAccount(peer);
        customer.docs->setToday([] { return QDate(2024, 3, 5); });
        runTask(customer.docs->appendInvoice("https://files/a"));
        runTask(customer.docs->appendInvoice("https://files/b"));
        Account &adminAccount = newAccount(peer);
        makeAdmin(peer, adminAccount);
        // makeAdmin can only fail itself, not this function, so the test stops here if it did.
        if (QTest::currentTestFailed())
            return;
        // The earlier session of the admin account was opened before the role change; a new
        // sign-in is used for the admin checks.
        Account &admin = signIn(peer, adminAccount.email); // a fresh session after the role change
        QCOMPARE(runTask(admin.docs->role(admin.uid)), QStringLiteral("admin"));

        // Each call reads every invoice again, so each check sees what is stored; a URL that is
        // not found gives a default-built record.
        auto recordOf = [&](const QString &url) {
            for (const ManagementRecord &r : runTask(admin.docs->allInvoices()))
                if (r.url == url)
                    return r;
            return ManagementRecord{};
        };
        const ManagementRecord a = recordOf("https://files/a");
        QCOMPARE(a, (ManagementRecord{"https://files/a", "formed", "05.03.2024", "", "", customer.uid}));

        admin.docs->setToday([] { return QDate(2024, 3, 7); });
        // Paid on 7 March and shipped on 9 March, so the record then holds "07.03.2024" and
        // "09.03.2024" beside the formed date "05.03.2024".
        runTask(admin.docs->markPaid(a));
        admin.docs->setToday([] { return QDate(2024, 3, 9); });
        runTask(admin.docs->markShipped(recordOf("https://files/a")));
        QCOMPARE(recordOf("https://files/a"),
                 (ManagementRecord{"https://files/a", "shipped", "05.03.2024", "07.03.2024", "09.03.2024", customer.uid}));
        runTask(admin.docs->markShipped(recordOf("https://files/b"))); // shipped without paid
        QCOMPARE(recordOf("https://files/b").status, QStringLiteral("shipped"));

        // The customer sees the same, may not list, and may not mark.
        const QList<InvoiceEntry> own = runTask(customer.docs->ownInvoices());
        QCOMPARE(invoiceStatus(own.at(0)), QStringLiteral("shipped"));
        // Entry b was shipped but never paid, so its paid date stays empty.
        QCOMPARE(own.at(1).paid, QString());
        try {
            runTask(customer.docs->allInvoices());
            QFAIL("a customer's list must be refused");
        } catch (const FirestoreError &e) {
            QCOMPARE(e.status(), QStringLiteral("PERMISSION_DENIED"));
        }
        runTask(customer.docs->appendInvoice("https://files/c"));
        try {
            runTask(customer.docs->markPaid({"https://files/c", "formed", "", "", "", customer.uid}));
            QFAIL("a customer may not mark his own invoice paid");
        } catch (const FirestoreError &e) {
            QCOMPARE(e.status(), QStringLiteral("PERMISSION_DENIED"));
        }
        // The URL is in no account's list, so the client itself throws InvoiceEntryError rather
        // than a FirestoreError from the server.
        QVERIFY_THROWS_EXCEPTION(InvoiceEntryError,
                                 runTask(admin.docs->markPaid({"https://nowhere", "formed", "", "", "", customer.uid})));
    }

    void removeDropsOnlyThatEntry_data() { addPeerRows(); }
    void removeDropsOnlyThatEntry()
    {
        QFETCH(int, peer);
        if (peerMissing(peer))
            QSKIP(qPrintable(m_emulatorMissing));
        Account &a = newAccount(peer);
        for (const char *url : {"https://files/1", "https://files/2", "https://files/3"})
            runTask(a.docs->appendInvoice(QString::fromLatin1(url)));
        runTask(a.docs->removeInvoice("https://files/2"));
        QCOMPARE(urlsOf(runTask(a.docs->ownInvoices())), (QStringList{"https://files/1", "https://files/3"}));

        // Nothing to remove: nothing is written.
        const QString before = runTask(a.db->getDocument("users", a.uid)).updateTime;
        runTask(a.docs->removeInvoice("https://files/none"));
        QCOMPARE(runTask(a.db->getDocument("users", a.uid)).updateTime, before);
    }

    void overlappingAppendsLoseNothing_data() { addPeerRows(); }
    void overlappingAppendsLoseNothing()
    {
        QFETCH(int, peer);
        if (peerMissing(peer))
            QSKIP(qPrintable(m_emulatorMissing));
        const Account &first = newAccount(peer);
        // Two clients of one account write the same document at the same time, so an append that
        // lost a race would drop the other client's URL.
        const Account &second = signIn(peer, first.email); // the same account, a second client
        // The 120000 ms timeout covers 100 appends made over the network.
        runTask(both(appendMany(first.docs.get(), "a", 50), appendMany(second.docs.get(), "b", 50)), 120000);

        const QStringList urls = urlsOf(runTask(first.docs->ownInvoices()));
        // 100 = 50 + 50; together with the set check below this shows that no URL was lost and
        // none was doubled.
        QCOMPARE(urls.size(), 100);
        QSet<QString> expected;
        for (int i = 0; i < 50; ++i)
            expected << QStringLiteral("https://files/a/%1").arg(i) << QStringLiteral("https://files/b/%1").arg(i);
        QCOMPARE(QSet<QString>(urls.begin(), urls.end()), expected);
        // Each client's own appends keep their order.
        QStringList fromA = urls.filter("/a/");
        for (int i = 0; i < 50; ++i)
            QCOMPARE(fromA.at(i), QStringLiteral("https://files/a/%1").arg(i));
    }
};

QTEST_GUILESS_MAIN(TestAccountDocuments)
#include "test_account_documents.moc"
