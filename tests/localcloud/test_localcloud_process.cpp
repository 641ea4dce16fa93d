// The lyra-localcloud program itself: its options, its first line, the
// operator's sub-commands, seed data, and a restart that loses nothing.
#include "cloud_fixture.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>

namespace {
// Tests the lyra-localcloud program as a separate process, driven only through its command line
// and HTTP. runTool runs one-shot commands and collects the exit code and both output streams.
// start launches a long-running server on the shared temporary data folder and reads the address
// from its first output line into m_http. The cleanup slot stops that server after each test
// function. m_dir is a member, so every test in the class uses the same data folder, and later
// tests find what earlier ones stored.
const QString kApi = QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:");

// Exit code and the complete stdout and stderr of one finished tool run; exitCode stays -1 only if
// it is never assigned.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Starts the program with args and blocks for up to 60 seconds for it to exit, then returns
// whatever it wrote.
Run runTool(const QStringList &args)
{
    QProcess p;
    p.start(LYRA_LOCALCLOUD_BINARY, args);
    p.waitForFinished(60000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// Password sign-in through the identity endpoint; the key query value is not checked by these
// tests, and returnSecureToken asks for an idToken in the answer.
HttpResult signIn(HttpClient &http, const QString &email, const QString &password)
{
    return http.post(kApi + "signInWithPassword?key=k",
                     {{"email", email}, {"password", password}, {"returnSecureToken", true}});
}
} // namespace

class TestLocalCloudProcess : public QObject {
    Q_OBJECT

private:
    // The data folder handed to every server and sub-command via --data; it lives as long as the
    // test object.
    QTemporaryDir m_dir;
    // The running server, or null between tests; stop() resets it.
    std::unique_ptr<QProcess> m_server;
    // Client whose base address start() sets from the server's announced address.
    HttpClient m_http;

    // Starts the program and reads its first line; returns the base address.
    QString start(const QStringList &extra = {})
    {
        // Replacing the pointer drops any earlier process object, so start() is called after
        // stop() when restarting.
        m_server = std::make_unique<QProcess>();
        m_server->start(LYRA_LOCALCLOUD_BINARY, QStringList{"--data", m_dir.path()} + extra);
        if (!m_server->waitForStarted(10000))
            return {};
        // Waits until a whole first line is readable; waitForReadyRead returns false after 30
        // seconds of silence, which ends the loop with no line, and the match below then fails.
        while (!m_server->canReadLine() && m_server->waitForReadyRead(30000)) {
        }
        const QString line = QString::fromUtf8(m_server->readLine()).trimmed();
        const auto match = QRegularExpression(R"(^listening on (http://127\.0\.0\.1:(\d+))$)").match(line);
        if (!match.hasMatch()) {
            qWarning() << "first line:" << line << m_server->readAllStandardError();
            return {};
        }
        // Points m_http at the new server, so calls after a restart reach the new port.
        m_http.setBase(match.captured(1));
        return match.captured(1);
    }

    // Asks the server to terminate, waits up to 10 seconds, then drops the process object so
    // start() can create a fresh one.
    void stop()
    {
        if (m_server) {
            m_server->terminate();
            m_server->waitForFinished(10000);
            m_server.reset();
        }
    }

private slots:
    // Runs after each test function, so no server outlives the test that started it.
    void cleanup() { stop(); }

    void helpAndUsageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        // Help must succeed with 0; each other row is a usage error expected to exit with 1.
        QTest::addRow("--help") << QStringList{"--help"} << 0;
        QTest::addRow("no data folder") << QStringList{"--port", "0"} << 1;
        QTest::addRow("unknown option") << QStringList{"--data", "x", "--frobnicate"} << 1;
        QTest::addRow("bad port") << QStringList{"--data", "x", "--port", "70000"} << 1;
        QTest::addRow("bad error mode") << QStringList{"--data", "x", "--error-mode", "LOUD"} << 1;
        QTest::addRow("publish without a date") << QStringList{"publish", "--data", "x", "file.csv"} << 1;
    }

    void helpAndUsageErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        const Run run = runTool(args);
        QCOMPARE(run.exitCode, exitCode);
        // Help text goes to stdout and mentions --token-lifetime; usage errors put the usage text
        // on stderr instead.
        if (exitCode == 0)
            QVERIFY(run.out.contains("Usage:") && run.out.contains("--token-lifetime"));
        else
            QVERIFY(run.err.contains("Usage:"));
    }

    void givenPortIsUsed()
    {
        quint16 port = 0;
        {
            // Lets the system pick a free local port; the probe closes when the block ends,
            // freeing the port for the program to take.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        // The announced address must carry exactly the requested port.
        QCOMPARE(start({"--port", QString::number(port)}), QStringLiteral("http://127.0.0.1:%1").arg(port));
        QCOMPARE(m_http.send("GET", "/").body, QByteArray("Ok\n"));
    }

    void seededServerSurvivesRestart()
    {
        // --seed creates the sample accounts, the supplier's date and a price list in the fresh
        // folder.
        QVERIFY(!start({"--seed"}).isEmpty());
        const HttpResult customer = signIn(m_http, "customer@lyra.local", "customer123");
        QCOMPARE(customer.status, 200);
        const QString uid = customer.json.value("localId").toString();
        const QByteArray token = customer.json.value("idToken").toString().toUtf8();
        const HttpResult admin = signIn(m_http, "admin@lyra.local", "admin123");
        QCOMPARE(admin.status, 200);
        const QByteArray adminToken = admin.json.value("idToken").toString().toUtf8();
        // The seeded customer may not list all user documents, while the administrator may, and
        // sees exactly two: the customer's and the administrator's.
        QCOMPARE(m_http.send("GET", fx::kDocs + "/users", {}, fx::bearer(token)).status, 403);
        const HttpResult all = m_http.send("GET", fx::kDocs + "/users", {}, fx::bearer(adminToken));
        QCOMPARE(all.status, 200);
        QCOMPARE(all.json.value("documents").toArray().size(), 2);
        const HttpResult own = m_http.send("GET", fx::kDocs + "/users/" + uid, {}, fx::bearer(token));
        // The seeded customer document holds exactly these two fields; "rool" is the role field's
        // name as stored.
        QCOMPARE(own.json.value("fields").toObject(),
                 (QJsonObject{{"email", fx::str("customer@lyra.local")}, {"rool", fx::str("customer")}}));
        QCOMPARE(m_http.send("GET", "/air-custom-php/air-proverka-file.php?data").json.value("data").toString(),
                 QString("01.12.2026"));
        const QByteArray csv = m_http.send("GET", "/wp-content/uploads/wpallimport/files/price_dealer.csv").body;
        // The seeded price list has more than 2000 lines.
        QVERIFY(csv.count('\n') > 2000);

        // State to keep: an invoice in the document and its PDF in storage.
        const QJsonObject invoices{{"invoices", fx::list({fx::entry("https://x/inv.pdf", "16.12.2026")})}};
        // The update mask limits the write to the invoices field, leaving email and rool as
        // seeded.
        QCOMPARE(m_http.patch(fx::kDocs + "/users/" + uid + "?updateMask.fieldPaths=invoices", fx::fields(invoices),
                              fx::bearer(token)).status, 200);
        // Raw-body upload of a small PDF under invoices/, authorised with the customer's token in
        // the "Firebase" scheme.
        const HttpResult upload = m_http.send("POST", "/v0/b/demo-lyra.appspot.com/o?name=invoices%2Fkeep.pdf",
                                              "%PDF-1.4 keep", {{"Content-Type", "application/pdf"},
                                                                {"Authorization", "Firebase " + token}});
        QCOMPARE(upload.status, 200);
        // Download address built from the upload answer's downloadTokens, used after the restart
        // to prove the object survived.
        const QString download = "/v0/b/demo-lyra.appspot.com/o/invoices%2Fkeep.pdf?alt=media&token="
            + upload.json.value("downloadTokens").toString();
        // The document's updateTime before the restart; it must be unchanged afterwards, so
        // reseeding does not rewrite stored documents.
        const QString version = m_http.send("GET", fx::kDocs + "/users/" + uid, {}, fx::bearer(token))
                                    .json.value("updateTime").toString();

        // Stops the server but keeps m_dir, so the second start reads the same folder.
        stop();
        QVERIFY(!start({"--seed"}).isEmpty());  // seeding again changes nothing
        // The old token still holds: the signing secret lives in the data folder.
        const HttpResult after = m_http.send("GET", fx::kDocs + "/users/" + uid, {}, fx::bearer(token));
        QCOMPARE(after.status, 200);
        QCOMPARE(after.json.value("fields").toObject().value("invoices").toObject(), invoices.value("invoices").toObject());
        QCOMPARE(after.json.value("updateTime").toString(), version);
        // Signing in again yields the same uid, so the account was neither lost nor recreated.
        QCOMPARE(signIn(m_http, "customer@lyra.local", "customer123").json.value("localId").toString(), uid);
        QCOMPARE(m_http.send("GET", download).body, QByteArray("%PDF-1.4 keep"));
        // Still exactly two user documents, so seeding twice adds no duplicates.
        QCOMPARE(m_http.send("GET", fx::kDocs + "/users", {}, fx::bearer(adminToken)).json.value("documents").toArray().size(), 2);
    }

    void publishAndSetRoleWhileServing()
    {
        // Starts without --seed on the shared folder.
        QVERIFY(!start().isEmpty());
        const fx::Session s = fx::signUp(m_http, "manager@lyra.local");
        // Creates the manager's own document with role customer; until set-role runs, listing all
        // users is refused with 403.
        QCOMPARE(m_http.patch(fx::kDocs + "/users/" + s.uid,
                              fx::fields({{"email", fx::str("manager@lyra.local")}, {"rool", fx::str("customer")}}),
                              fx::bearer(s.idToken)).status, 200);
        QCOMPARE(m_http.send("GET", fx::kDocs + "/users", {}, fx::bearer(s.idToken)).status, 403);

        // set-role runs as a second process on the same folder while the server keeps serving; the
        // capital M in the address still matches the signed-up account, and the server's very next
        // answer reflects the new role.
        const Run role = runTool({"set-role", "--data", m_dir.path(), "Manager@lyra.local", "admin"});
        QCOMPARE(role.exitCode, 0);
        QCOMPARE(m_http.send("GET", fx::kDocs + "/users", {}, fx::bearer(s.idToken)).status, 200);
        // An address with no account makes set-role exit with 2, unlike the usage errors' 1.
        QCOMPARE(runTool({"set-role", "--data", m_dir.path(), "nobody@lyra.local", "admin"}).exitCode, 2);

        const QString file = m_dir.filePath("new-list.csv");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // A tiny list with a UTF-8 header; the served file must equal these bytes exactly.
        out.write("Дата,Артикул\n17.12.2026,A-1\n");
        out.close();
        // publish takes the file path and a --date text, which the date endpoint then returns
        // verbatim, time included.
        const Run publish = runTool({"publish", "--data", m_dir.path(), file, "--date", "17.12.2026 09:00"});
        QCOMPARE(publish.exitCode, 0);
        QCOMPARE(m_http.send("GET", "/air-custom-php/air-proverka-file.php?data").json.value("data").toString(),
                 QString("17.12.2026 09:00"));
        QCOMPARE(m_http.send("GET", "/wp-content/uploads/wpallimport/files/price_dealer.csv").body,
                 QByteArray("Дата,Артикул\n17.12.2026,A-1\n"));
        // A file that does not exist makes publish exit with 2.
        QCOMPARE(runTool({"publish", "--data", m_dir.path(), m_dir.filePath("missing.csv"), "--date", "x"}).exitCode, 2);
    }

    void errorModeOptionSwitchesMessages()
    {
        // With this error mode a wrong password and an unknown address must produce the same error
        // message.
        QVERIFY(!start({"--error-mode", "INVALID_LOGIN_CREDENTIALS", "--seed"}).isEmpty());
        QCOMPARE(signIn(m_http, "customer@lyra.local", "wrong-password").errorMessage(),
                 QString("INVALID_LOGIN_CREDENTIALS"));
        QCOMPARE(signIn(m_http, "nobody@lyra.local", "wrong-password").errorMessage(),
                 QString("INVALID_LOGIN_CREDENTIALS"));
    }
};

QTEST_GUILESS_MAIN(TestLocalCloudProcess)
#include "test_localcloud_process.moc"
