// The account client against our local cloud and, when installed, the
// vendor's auth emulator, each in both error modes (enumeration protection
// off: EMAIL_NOT_FOUND / INVALID_PASSWORD; on: INVALID_LOGIN_CREDENTIALS).

#include "cloud/auth_client.h"
#include "cloud/cloud_errors.h"
#include "cloud/firestore_client.h"
#include "cloud_test_backends.h"
#include "coro_test.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace lyra;
using namespace lyra::testing;

namespace {
// Local peers come before Vendor on purpose: available() treats every peer below Vendor as
// present. PeerCount sizes m_known.
enum Peer { Local, LocalProtected, Vendor, VendorProtected, PeerCount };
// Indexed by Peer, in the same order as the enum.
const char *const peerNames[] = {"local cloud", "local cloud, protected", "auth emulator", "auth emulator, protected"};
const QString knownPassword = QStringLiteral("right-pass-1");

// Base64url-decodes the second dot-separated part of the token without checking its signature; a
// malformed token gives an empty object.
QJsonObject jwtPayload(const QString &token)
{
    const QByteArray part = token.section(QLatin1Char('.'), 1, 1).toLatin1();
    return QJsonDocument::fromJson(QByteArray::fromBase64(part, QByteArray::Base64UrlEncoding)).object();
}
} // namespace

class TestAuthClient : public QObject {
    Q_OBJECT

private:
    LocalCloud m_local;
    LocalCloud m_localProtected;
    AuthEmulator m_vendor;
    AuthEmulator m_vendorProtected;
    QString m_vendorMissing;
    // One account per peer, signed up in initTestCase with knownPassword; the entry stays empty
    // for a peer that is not available.
    QString m_known[PeerCount];

    bool isProtected(int peer) const { return peer == LocalProtected || peer == VendorProtected; }
    QUrl urlOf(int peer) const
    {
        switch (peer) {
        case Local:
            return m_local.url();
        case LocalProtected:
            return m_localProtected.url();
        case Vendor:
            return m_vendor.url();
        default:
            return m_vendorProtected.url();
        }
    }
    quint16 portOf(int peer) const { return quint16(urlOf(peer).port()); }
    // The two local peers are always there; both vendor peers depend on m_vendorMissing being
    // empty.
    bool available(int peer) const { return peer < Vendor || m_vendorMissing.isEmpty(); }

    // The callback decides whether a peer gets a row at all, and how that row is named.
    void addPeerRows(const std::function<void(int peer, const QString &name)> &rows)
    {
        for (int peer = 0; peer < PeerCount; ++peer)
            rows(peer, QString::fromLatin1(peerNames[peer]));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_local.start({}, &error), qPrintable(error));
        QVERIFY2(m_localProtected.start({"--error-mode", "INVALID_LOGIN_CREDENTIALS"}, &error), qPrintable(error));
        // The vendor emulators are kept only as a pair: if the plain one starts but the protected
        // one does not, the plain one is stopped, and m_vendorMissing makes both vendor peers
        // skip.
        if (m_vendor.start(&m_vendorMissing, false) && !m_vendorProtected.start(&m_vendorMissing, true))
            m_vendor.stop();
        for (int peer = 0; peer < PeerCount; ++peer) {
            if (!available(peer))
                continue;
            QNetworkAccessManager nam;
            AuthClient auth(settingsFor(urlOf(peer)), &nam);
            m_known[peer] = uniqueEmail(QStringLiteral("known"));
            runTask(auth.signUp(m_known[peer], knownPassword));
        }
    }

    void signUpSignsInAtOnce_data()
    {
        QTest::addColumn<int>("peer");
        addPeerRows([](int peer, const QString &name) { QTest::addRow("%s", qPrintable(name)) << peer; });
    }
    void signUpSignsInAtOnce()
    {
        QFETCH(int, peer);
        if (!available(peer))
            QSKIP(qPrintable(m_vendorMissing));
        QNetworkAccessManager nam;
        AuthClient auth(settingsFor(urlOf(peer)), &nam);
        // Counts signedInChanged: one emission for sign-up, one more for sign-out.
        QSignalSpy changes(&auth, &AuthClient::signedInChanged);
        QVERIFY(!auth.isSignedIn());
        QVERIFY_THROWS_EXCEPTION(NotSignedIn, auth.currentUser());

        const QString email = uniqueEmail(QStringLiteral("signup"));
        runTask(auth.signUp(email, QStringLiteral("secret1")));
        QVERIFY(auth.isSignedIn());
        QCOMPARE(changes.count(), 1);
        const AuthClient::User user = auth.currentUser();
        QVERIFY(!user.uid.isEmpty());
        QCOMPARE(user.email, email);
        const QString token = runTask(auth.idToken());
        // Two dots mean the three parts of a JWT.
        QCOMPARE(token.count(QLatin1Char('.')), 2);
        QCOMPARE(jwtPayload(token).value("user_id").toString(), user.uid);

        auth.signOut();
        QVERIFY(!auth.isSignedIn());
        QCOMPARE(changes.count(), 2);
        QVERIFY_THROWS_EXCEPTION(NotSignedIn, runTask(auth.idToken()));

        // The same account from a second client.
        AuthClient other(settingsFor(urlOf(peer)), &nam);
        runTask(other.signIn(email, QStringLiteral("secret1")));
        QCOMPARE(other.currentUser().uid, user.uid);
    }

    void refusals_data()
    {
        QTest::addColumn<int>("peer");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("email"); // "known", "fresh" or a literal address
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected"); // "" for success
        addPeerRows([this](int peer, const QString &name) {
            const bool prot = isProtected(peer);
            // Names each row "<peer>: <what>" and puts the peer in the first column; each caller
            // streams the other four columns after it.
            auto row = [&](const char *what) -> QTestData & { return QTest::addRow("%s: %s", qPrintable(name), what) << peer; };
            row("sign-up with a taken address") << "signUp" << "known" << "other-pass" << "AuthException: EMAIL_EXISTS";
            // Five characters are refused and six are accepted, which places the minimum length at
            // six.
            row("sign-up with 5 characters") << "signUp" << "fresh" << "12345" << "AuthException: WEAK_PASSWORD";
            row("sign-up with 6 characters") << "signUp" << "fresh" << "123456" << "";
            row("sign-up without a password") << "signUp" << "fresh" << "" << "AuthException: MISSING_PASSWORD";
            row("sign-up with a malformed address") << "signUp" << "not-an-address" << "123456"
                                                    << "AuthException: INVALID_EMAIL";
            // In protected mode an unknown address and a wrong password give the same
            // INVALID_LOGIN_CREDENTIALS.
            row("sign-in to an unknown address")
                << "signIn" << "fresh" << "123456"
                << (prot ? "AuthException: INVALID_LOGIN_CREDENTIALS" : "AuthException: EMAIL_NOT_FOUND");
            row("sign-in with a wrong password")
                << "signIn" << "known" << "wrong-pass"
                << (prot ? "AuthException: INVALID_LOGIN_CREDENTIALS" : "AuthException: INVALID_PASSWORD");
            row("sign-in with the right password") << "signIn" << "known" << knownPassword << "";
            // In protected mode a reset for an unknown address succeeds silently; the mail check
            // below still expects no mail.
            row("reset for an unknown address")
                << "reset" << "fresh" << "" << (prot ? "" : "AuthException: EMAIL_NOT_FOUND");
            row("reset for a known address") << "reset" << "known" << "" << "";
        });
    }
    void refusals()
    {
        QFETCH(int, peer);
        QFETCH(QString, action);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        if (!available(peer))
            QSKIP(qPrintable(m_vendorMissing));
        // Placeholders become addresses here: "known" becomes the peer's pre-registered account,
        // "fresh" a new unique address.
        if (email == QLatin1String("known"))
            email = m_known[peer];
        else if (email == QLatin1String("fresh"))
            email = uniqueEmail(QStringLiteral("fresh"));

        QNetworkAccessManager nam;
        AuthClient auth(settingsFor(urlOf(peer)), &nam);
        // Mails are counted before the call, so that only mails the call itself caused are
        // compared afterwards.
        const qsizetype mailsBefore = resetMailsTo(portOf(peer), email).size();
        QString got;
        try {
            if (action == QLatin1String("signUp"))
                runTask(auth.signUp(email, password));
            else if (action == QLatin1String("signIn"))
                runTask(auth.signIn(email, password));
            else
                runTask(auth.sendPasswordReset(email));
        } catch (const AuthException &e) {
            got = e.text();
        }
        QCOMPARE(got, expected);
        // Only a successful sign-up or sign-in leaves the client signed in; a reset never does.
        QCOMPARE(auth.isSignedIn(), expected.isEmpty() && action != QLatin1String("reset"));
        if (action == QLatin1String("reset")) {
            // A mail only goes to an account that exists.
            const bool mailed = expected.isEmpty() && email == m_known[peer];
            QCOMPARE(resetMailsTo(portOf(peer), email).size(), mailsBefore + (mailed ? 1 : 0));
        }
    }

    void tokenIsRenewedBeforeItExpires()
    {
        LocalCloud shortLived;
        QString error;
        // Tokens live 4 s here; with the 1 s margin set below, the client renews once a token is
        // more than 3 s old.
        QVERIFY2(shortLived.start({"--token-lifetime", "4"}, &error), qPrintable(error));
        const Settings settings = settingsFor(shortLived.url());
        QNetworkAccessManager nam;
        AuthClient auth(settings, &nam);
        auth.setRefreshMarginSeconds(1);
        runTask(auth.signUp(uniqueEmail(QStringLiteral("renew")), QStringLiteral("secret1")));
        const QString uid = auth.currentUser().uid;
        const QString first = runTask(auth.idToken());
        QCOMPARE(runTask(auth.idToken()), first); // far from expiry: kept

        // After 3300 ms the token is past 4 - 1 = 3 s but not yet 4 s old, so idToken must renew
        // it.
        QTest::qWait(3300); // inside the last second of the token's life
        const QString second = runTask(auth.idToken());
        QVERIFY(second != first);
        QCOMPARE(jwtPayload(second).value("user_id").toString(), uid);

        // 3300 + 1200 = 4500 ms is beyond the 4 s lifetime, so the first token has expired.
        QTest::qWait(1200); // the first token has expired now
        const QByteArray path = "/v1/projects/demo-lyra/databases/(default)/documents/users/" + uid.toUtf8();
        // Sends the request by hand, so the expired token goes out as it is, without the client
        // renewing it; HTTP/1.0 makes the server close after answering, and only the status line
        // is returned.
        auto getWith = [&](const QString &token) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, shortLived.port());
            s.waitForConnected(3000);
            s.write("GET " + path + " HTTP/1.0\r\nAuthorization: Bearer " + token.toUtf8() + "\r\n\r\n");
            QByteArray answer;
            while (s.waitForReadyRead(3000))
                answer += s.readAll();
            return answer.left(answer.indexOf("\r\n"));
        };
        QVERIFY2(getWith(first).contains(" 401"), "the server must refuse an expired token");
        // The renewed token still works (the document is missing, so 404).
        QVERIFY(getWith(runTask(auth.idToken())).contains(" 404"));
        FirestoreClient firestore(settings, &auth, &nam);
        QVERIFY_THROWS_EXCEPTION(DocumentNotFound, runTask(firestore.getDocument("users", uid)));
    }

    void renewalThroughTheTokenService_data()
    {
        QTest::addColumn<int>("peer");
        // Only the Local and Vendor rows are added.
        addPeerRows([](int peer, const QString &name) {
            if (peer == Local || peer == Vendor)
                QTest::addRow("%s", qPrintable(name)) << peer;
        });
    }
    void renewalThroughTheTokenService()
    {
        QFETCH(int, peer);
        if (!available(peer))
            QSKIP(qPrintable(m_vendorMissing));
        QNetworkAccessManager nam;
        AuthClient auth(settingsFor(urlOf(peer)), &nam);
        runTask(auth.signIn(m_known[peer], knownPassword));
        const QString uid = auth.currentUser().uid;
        // 24 * 3600 = 86400 s is far beyond the token's life, so each idToken call renews it.
        auth.setRefreshMarginSeconds(24 * 3600); // every call renews
        for (int i = 0; i < 2; ++i) {
            const QString token = runTask(auth.idToken());
            QCOMPARE(jwtPayload(token).value("user_id").toString(), uid);
        }
        QVERIFY(auth.isSignedIn());
        QCOMPARE(auth.currentUser().email, m_known[peer]);
    }

    void unreachableService_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::addRow("nobody listens") << "closed" << "NetworkError: connection refused";
        QTest::addRow("no answer in time") << "silent" << "TimeoutError: the service did not answer in time";
    }
    void unreachableService()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        // It listens, but its connections are never answered, so the client waits until its own
        // timeout.
        QTcpServer silent; // accepts and never answers
        quint16 port = 0;
        if (kind == QLatin1String("silent")) {
            QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
            port = silent.serverPort();
        } else {
            // A loopback port with no listener, so the connection is refused at once.
            port = freeLoopbackPort();
        }
        QNetworkAccessManager nam;
        AuthClient auth(settingsFor(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port))), &nam);
        // 300 ms keeps the "silent" case short.
        auth.setRequestTimeoutMs(300);
        QString got;
        try {
            runTask(auth.signIn(QStringLiteral("a@example.com"), QStringLiteral("secret1")));
        } catch (const CloudError &e) {
            got = e.text();
        }
        QCOMPARE(got, expected);
        QVERIFY(!auth.isSignedIn());
    }

    void secretsNeverReachTheLog()
    {
        const Settings settings = settingsFor(m_local.url());
        QNetworkAccessManager nam;
        // Created before the clients, so their log lines from the very first request are captured.
        AllMessages messages;
        AuthClient auth(settings, &nam);
        // The timestamp makes the password unique, so it cannot turn up in the log by chance.
        const QString password = QStringLiteral("pw-never-logged-") + QString::number(QDateTime::currentMSecsSinceEpoch());
        runTask(auth.signUp(uniqueEmail(QStringLiteral("secret")), password));
        const QString first = runTask(auth.idToken());
        auth.setRefreshMarginSeconds(24 * 3600);
        const QString renewed = runTask(auth.idToken());
        AuthClient wrong(settings, &nam);
        // A sign-in refused with this password runs through the error path, so that path's logging
        // is checked too.
        QVERIFY_THROWS_EXCEPTION(AuthException, runTask(wrong.signIn(m_known[Local], password)));
        FirestoreClient firestore(settings, &auth, &nam);
        // Reading another user's document fails, which adds the database client's error path to
        // the log.
        QVERIFY_THROWS_EXCEPTION(FirestoreError, runTask(firestore.getDocument("users", "someone-else")));

        const QString log = messages.text();
        // Without the client's own lines in the capture, the absence checks below would prove
        // nothing.
        QVERIFY2(log.contains(QLatin1String("signed in")), "the client's own debug lines were not captured");
        QVERIFY(!log.contains(password));
        QVERIFY(!log.contains(first));
        QVERIFY(!log.contains(renewed));
        QVERIFY(!log.contains(settings.apiKey));
    }
};

QTEST_GUILESS_MAIN(TestAuthClient)
#include "test_auth_client.moc"
