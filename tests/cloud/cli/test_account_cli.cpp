// `lyra account signup|signin|reset` against a local cloud: what it prints,
// its exit statuses and the password taken from standard input.

#include "local_cloud.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QUuid>

using namespace lyra::testing;

namespace {
// The outcome of one CLI run. The code is -1 when the process did not exit normally, which matches
// no expected code in the rows below. Both output streams are trimmed, so a trailing newline never
// affects a comparison.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

// Starts the built lyra binary, writes the given bytes to its standard input and then closes that
// input. It waits up to 10 s for the start and 30 s for the end.
Run runLyra(const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.start(QStringLiteral(LYRA_BINARY_DIR "/src/cli/lyra"), args);
    p.waitForStarted(10000);
    p.write(input);
    // Closing gives the child end-of-file. Without it, a password sent without a newline
    // ("secret1") or no input at all would have nothing to end the read.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QString::fromUtf8(p.readAllStandardError()).trimmed()};
}
} // namespace

class TestAccountCli : public QObject {
    Q_OBJECT

private:
    // One local cloud serves the whole test case. m_email and m_uid belong to the account that
    // initTestCase signs up, and every row uses them.
    LocalCloud m_cloud;
    QString m_email;
    QString m_uid;

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_cloud.start({}, &error), qPrintable(error));
        // A random 10-character suffix gives each run a new address. The "address in use" row is
        // then refused only because of this sign-up.
        m_email = QStringLiteral("cli-%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128).left(10));
        const Run r = runLyra({"account", "signup", m_email, "--backend", m_cloud.url().toString()}, "secret1\n");
        QCOMPARE(r.code, 0);
        QVERIFY(!r.out.isEmpty());
        // The uid must be one line, because the sign-in rows compare the whole output against it.
        QVERIFY(!r.out.contains(QLatin1Char('\n')));
        m_uid = r.out;
    }

    // "EMAIL" in an address is replaced by the shared account's address, so "new-EMAIL" and
    // "nobody-EMAIL" name accounts that were never created. Exit codes used here: 0 success, 1
    // usage, 2 no password, 3 refused by the service, and 4 network failure (see
    // unreachableServiceIsANetworkFailure).
    void outcomes_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out"); // "<uid>" for the account's id
        QTest::addColumn<QString>("err");
        QTest::addRow("sign-in") << QStringList{"signin", "EMAIL"} << QByteArray("secret1\n") << 0 << "<uid>" << "";
        QTest::addRow("sign-in, password without a newline")
            << QStringList{"signin", "EMAIL"} << QByteArray("secret1") << 0 << "<uid>" << "";
        QTest::addRow("wrong password") << QStringList{"signin", "EMAIL"} << QByteArray("secret2\n") << 3 << ""
                                        << "AuthException: INVALID_PASSWORD";
        QTest::addRow("address in use") << QStringList{"signup", "EMAIL"} << QByteArray("secret1\n") << 3 << ""
                                        << "AuthException: EMAIL_EXISTS";
        // Five characters are refused as weak, while the seven of "secret1" were accepted at
        // sign-up.
        QTest::addRow("short password") << QStringList{"signup", "new-EMAIL"} << QByteArray("12345\n") << 3 << ""
                                        << "AuthException: WEAK_PASSWORD";
        // A reset reads no password and prints "sent" on success.
        QTest::addRow("reset") << QStringList{"reset", "EMAIL"} << QByteArray() << 0 << "sent" << "";
        QTest::addRow("reset for nobody") << QStringList{"reset", "nobody-EMAIL"} << QByteArray() << 3 << ""
                                          << "AuthException: EMAIL_NOT_FOUND";
        QTest::addRow("no password") << QStringList{"signin", "EMAIL"} << QByteArray() << 2 << ""
                                     << "no password on standard input";
        // Both usage errors leave err empty, so outcomes only checks that the error output
        // mentions "usage".
        QTest::addRow("unknown action") << QStringList{"delete", "EMAIL"} << QByteArray() << 1 << "" << "";
        QTest::addRow("no address") << QStringList{"signin"} << QByteArray() << 1 << "" << "";
    }
    void outcomes()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        // Only the address argument is rewritten. For example, "nobody-EMAIL" becomes
        // "nobody-cli-…@example.com". The "no address" row has a single argument, so the guard
        // skips it.
        if (args.size() > 1)
            args[1].replace(QLatin1String("EMAIL"), m_email);
        const Run r = runLyra(QStringList{"account"} + args + QStringList{"--backend", m_cloud.url().toString()}, input);
        QCOMPARE(r.code, code);
        // The "<uid>" marker stands for the uid printed at sign-up.
        QCOMPARE(r.out, out == QLatin1String("<uid>") ? m_uid : out);
        // An empty err means the error text is not compared exactly. For exit code 1 the error
        // text must still contain "usage"; successful rows leave it unchecked.
        if (!err.isEmpty())
            QCOMPARE(r.err, err);
        else if (code == 1)
            QVERIFY(r.err.contains(QLatin1String("usage")));
    }

    void signUpCreatesTheAccountDocument()
    {
        // The new account can read its own document: it was written at sign-up.
        const Run r = runLyra({"account", "signin", m_email, "--backend", m_cloud.url().toString()}, "secret1\n");
        QCOMPARE(r.code, 0);
        // The CLI prints only the uid, so an ID token is obtained by signing in over raw HTTP. The
        // body begins 4 bytes after the "\r\n\r\n" that ends the headers.
        const QByteArray signIn = rawHttp(m_cloud.port(), "POST",
                                          "/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=k",
                                          "{\"email\":\"" + m_email.toUtf8() + "\",\"password\":\"secret1\",\"returnSecureToken\":true}");
        const QByteArray token = QJsonDocument::fromJson(signIn.mid(signIn.indexOf("\r\n\r\n") + 4))
                                     .object()
                                     .value("idToken")
                                     .toString()
                                     .toUtf8();
        // Reads users/<uid> with the bearer token. If no idToken came back, the token is empty and
        // the status check below fails.
        const QByteArray doc = rawHttp(m_cloud.port(), "GET",
                                       "/v1/projects/demo-lyra/databases/(default)/documents/users/" + m_uid.toUtf8(), {},
                                       "application/json", 3000, "Authorization: Bearer " + token + "\r\n");
        QCOMPARE(httpStatus(doc), 200);
        QVERIFY(doc.contains("\"customer\""));
        QVERIFY(doc.contains(m_email.toUtf8()));
    }

    void unreachableServiceIsANetworkFailure()
    {
        // freeLoopbackPort gives a port that nothing listens on, so the connection is refused. The
        // expected result is exit code 4 with nothing on standard output.
        const Run r = runLyra({"account", "signin", m_email, "--backend",
                            QStringLiteral("http://127.0.0.1:%1").arg(freeLoopbackPort())},
                           "secret1\n");
        QCOMPARE(r.code, 4);
        QCOMPARE(r.err, QStringLiteral("NetworkError: connection refused"));
        QCOMPARE(r.out, QString());
    }
};

QTEST_GUILESS_MAIN(TestAccountCli)
#include "test_account_cli.moc"
