// The account service of the local cloud: sign-up, sign-in, reset codes,
// lookup, token refresh and expiry, and the service's own refusals.
#include "cloud_fixture.h"

#include <QUrlQuery>

using namespace lyra::localcloud;

namespace {
// Account endpoints take the method name after the colon, then a "?key=" query.
const QString kApi = QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:");

// With enumerationProtection set, sign-in failures no longer reveal whether an address is
// registered, as the protected rows of refusals_data show.
ServerOptions protectedOptions()
{
    ServerOptions options;
    options.enumerationProtection = true;
    return options;
}
} // namespace

class TestLocalCloudAccounts : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CloudFixture> m_plain;
    std::unique_ptr<CloudFixture> m_protected;

private slots:
    void initTestCase()
    {
        m_plain = std::make_unique<CloudFixture>();
        m_protected = std::make_unique<CloudFixture>(protectedOptions());
        QVERIFY(!fx::signUp(m_plain->http, "known@lyra.local").uid.isEmpty());
        QVERIFY(!fx::signUp(m_protected->http, "known@lyra.local").uid.isEmpty());
    }

    void refusals_data()
    {
        QTest::addColumn<bool>("protectedMode");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");

        QTest::addRow("sign-up with a taken address (any case)")
            << false << "signUp" << QByteArray(R"({"email":"Known@Lyra.local","password":"secret1"})") << "EMAIL_EXISTS";
        // Five characters, one short of the minimum of six.
        QTest::addRow("sign-up with a short password")
            << false << "signUp" << QByteArray(R"({"email":"new@lyra.local","password":"12345"})")
            << "WEAK_PASSWORD : Password should be at least 6 characters";
        QTest::addRow("sign-up with a malformed address")
            << false << "signUp" << QByteArray(R"({"email":"not-an-address","password":"secret1"})") << "INVALID_EMAIL";
        QTest::addRow("sign-up without a password")
            << false << "signUp" << QByteArray(R"({"email":"new@lyra.local"})") << "MISSING_PASSWORD";
        QTest::addRow("sign-in, unknown address")
            << false << "signInWithPassword" << QByteArray(R"({"email":"nobody@lyra.local","password":"secret1"})")
            << "EMAIL_NOT_FOUND";
        QTest::addRow("sign-in, wrong password")
            << false << "signInWithPassword" << QByteArray(R"({"email":"known@lyra.local","password":"wrong!!"})")
            << "INVALID_PASSWORD";
        // In protected mode, an unknown address and a wrong password (next row) get the same
        // message.
        QTest::addRow("sign-in, unknown address, protected")
            << true << "signInWithPassword" << QByteArray(R"({"email":"nobody@lyra.local","password":"secret1"})")
            << "INVALID_LOGIN_CREDENTIALS";
        QTest::addRow("sign-in, wrong password, protected")
            << true << "signInWithPassword" << QByteArray(R"({"email":"known@lyra.local","password":"wrong!!"})")
            << "INVALID_LOGIN_CREDENTIALS";
        QTest::addRow("reset for an unknown address")
            << false << "sendOobCode" << QByteArray(R"({"requestType":"PASSWORD_RESET","email":"nobody@lyra.local"})")
            << "EMAIL_NOT_FOUND";
        QTest::addRow("reset with a made-up code")
            << false << "resetPassword" << QByteArray(R"({"oobCode":"made-up","newPassword":"secret2"})")
            << "INVALID_OOB_CODE";
        QTest::addRow("lookup with a forged token")
            << false << "lookup" << QByteArray(R"({"idToken":"eyJhbGciOiJub25lIn0.eyJzdWIiOiJ4In0."})")
            << "INVALID_ID_TOKEN";
        // Truncated JSON. The empty message selects the check for the parser's own error text
        // instead of the exact error shape.
        QTest::addRow("malformed JSON")
            << false << "signUp" << QByteArray(R"({"email": "a@b.c", )") << "";
    }

    void refusals()
    {
        QFETCH(bool, protectedMode);
        QFETCH(QString, method);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        CloudFixture &cloud = protectedMode ? *m_protected : *m_plain;
        // The body is sent raw, so malformed JSON reaches the server unchanged; send() labels it
        // JSON.
        const HttpResult r = cloud.http.send("POST", kApi + method + "?key=test-key", body);
        QCOMPARE(r.status, 400);
        const QJsonObject error = r.json.value("error").toObject();
        QCOMPARE(error.value("code").toInt(), 400);
        if (message.isEmpty()) {
            QVERIFY2(error.value("message").toString().startsWith("Invalid JSON payload received."), r.body);
            return;
        }
        // The exact shape the clients parse: message plus one detail with domain and reason.
        const QJsonObject expected{{"error", QJsonObject{
            {"code", 400}, {"message", message},
            {"errors", QJsonArray{QJsonObject{{"message", message}, {"domain", "global"}, {"reason", "invalid"}}}}}}};
        // Comparing whole objects also fails on any extra or missing member.
        QCOMPARE(r.json, expected);
    }

    void missingApiKeyIsRefusedAsTheServiceDoes()
    {
        // No key parameter in the query string.
        const HttpResult r = m_plain->http.post(kApi + "signInWithPassword",
                                                {{"email", "known@lyra.local"}, {"password", "secret1"}});
        QCOMPARE(r.status, 403);
        QCOMPARE(r.errorMessage(), QString("The request is missing a valid API key."));
        QCOMPARE(r.errorStatus(), QString("PERMISSION_DENIED"));
        // The refresh token "x" is unknown and would get 400. Getting 403 shows the key is checked
        // before the form is read.
        const HttpResult refresh = m_plain->http.send("POST", "/securetoken.googleapis.com/v1/token",
                                                      "grant_type=refresh_token&refresh_token=x",
                                                      {{"Content-Type", "application/x-www-form-urlencoded"}});
        QCOMPARE(refresh.status, 403);
    }

    void protectedResetForUnknownAddressLooksSent()
    {
        // The reply echoes the address with 200, yet no code for it appears in the outbox below.
        const HttpResult r = m_protected->http.post(kApi + "sendOobCode?key=k",
                                                    {{"requestType", "PASSWORD_RESET"}, {"email", "nobody@lyra.local"}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value("email").toString(), QString("nobody@lyra.local"));
        // The emulator outbox lists the codes that would have been mailed.
        const HttpResult outbox = m_protected->http.send("GET", "/emulator/v1/projects/demo-lyra/oobCodes");
        for (const QJsonValue &code : outbox.json.value("oobCodes").toArray())
            QVERIFY(code.toObject().value("email").toString() != "nobody@lyra.local");
    }

    void signUpSignInAndLookUp()
    {
        HttpClient &http = m_plain->http;
        // An address of two spaces is refused.
        const HttpResult up = http.post(kApi + "signUp?key=k", {{"email", "  "}, {"password", "secret1"}});
        QCOMPARE(up.status, 400);  // blanks are no address
        const HttpResult created = http.post(kApi + "signUp?key=k",
                                             {{"email", "Ivan.Petrov@Example.RU"}, {"password", "пароль123"},
                                              {"returnSecureToken", true}});
        QCOMPARE(created.status, 200);
        QCOMPARE(created.json.value("kind").toString(), QString("identitytoolkit#SignupNewUserResponse"));
        // The stored address is lower-cased.
        QCOMPARE(created.json.value("email").toString(), QString("ivan.petrov@example.ru"));
        QCOMPARE(created.json.value("expiresIn").toString(), QString("3600"));
        const QString uid = created.json.value("localId").toString();
        QVERIFY(!uid.isEmpty());

        // Sign-in with a differently cased address finds the same account.
        const HttpResult in = http.post(kApi + "signInWithPassword?key=k",
                                        {{"email", "IVAN.PETROV@example.ru"}, {"password", "пароль123"}});
        QCOMPARE(in.status, 200);
        QCOMPARE(in.json.value("kind").toString(), QString("identitytoolkit#VerifyPasswordResponse"));
        QCOMPARE(in.json.value("registered").toBool(), true);
        QCOMPARE(in.json.value("localId").toString(), uid);

        // The token is JWT-shaped and names the user and its expiry.
        const QList<QByteArray> parts = in.json.value("idToken").toString().toUtf8().split('.');
        QCOMPARE(parts.size(), 3);
        const QJsonObject claims = QJsonDocument::fromJson(
            QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding)).object();
        QCOMPARE(claims.value("sub").toString(), uid);
        QCOMPARE(claims.value("user_id").toString(), uid);
        QCOMPARE(claims.value("aud").toString(), QString("demo-lyra"));
        QCOMPARE(claims.value("iss").toString(), QString("https://securetoken.google.com/demo-lyra"));
        // The token lives 3600 s from issue to expiry.
        QCOMPARE(claims.value("exp").toInteger() - claims.value("iat").toInteger(), 3600);

        const HttpResult info = http.post(kApi + "lookup?key=k", {{"idToken", in.json.value("idToken")}});
        QCOMPARE(info.status, 200);
        const QJsonObject user = info.json.value("users").toArray().first().toObject();
        QCOMPARE(user.value("localId").toString(), uid);
        QCOMPARE(user.value("email").toString(), QString("ivan.petrov@example.ru"));
        QVERIFY(user.value("createdAt").isString());
    }

    void passwordIsStoredOnlyAsSaltedHash()
    {
        // Two accounts with the same password. Whatever record the server writes for them, the
        // plain password must not appear in either file.
        fx::signUp(m_plain->http, "hash@lyra.local", "plain-text-secret");
        fx::signUp(m_plain->http, "hash2@lyra.local", "plain-text-secret");
        QFile db(m_plain->dataDir() + "/localcloud.sqlite");
        QVERIFY(db.open(QIODevice::ReadOnly));
        const QByteArray bytes = db.readAll();
        // SQLite may keep recent writes in the write-ahead log rather than the main file, so both
        // files are searched. A missing log counts as empty.
        QFile wal(m_plain->dataDir() + "/localcloud.sqlite-wal");
        const QByteArray walBytes = wal.open(QIODevice::ReadOnly) ? wal.readAll() : QByteArray();
        QVERIFY(!bytes.contains("plain-text-secret"));
        QVERIFY(!walBytes.contains("plain-text-secret"));
        QVERIFY(bytes.contains("pbkdf2-sha256$") || walBytes.contains("pbkdf2-sha256$"));
    }

    void resetCodeGoesToOutboxAndChangesPassword()
    {
        HttpClient &http = m_plain->http;
        const fx::Session session = fx::signUp(http, "reset@lyra.local", "old-secret");
        // The address is given in another case; the reply carries the stored lower-case form.
        const HttpResult sent = http.post(kApi + "sendOobCode?key=k",
                                          {{"requestType", "PASSWORD_RESET"}, {"email", "Reset@lyra.local"}});
        QCOMPARE(sent.status, 200);
        QCOMPARE(sent.json, (QJsonObject{{"kind", "identitytoolkit#GetOobConfirmationCodeResponse"},
                                         {"email", "reset@lyra.local"}}));
        const HttpResult outbox = http.send("GET", "/emulator/v1/projects/demo-lyra/oobCodes");
        QCOMPARE(outbox.status, 200);
        QString code;
        // All codes are scanned; if this address has several, the last one wins.
        for (const QJsonValue &value : outbox.json.value("oobCodes").toArray()) {
            const QJsonObject item = value.toObject();
            if (item.value("email").toString() == "reset@lyra.local") {
                QCOMPARE(item.value("requestType").toString(), QString("PASSWORD_RESET"));
                QVERIFY(item.value("oobLink").toString().contains(item.value("oobCode").toString()));
                code = item.value("oobCode").toString();
            }
        }
        QVERIFY(!code.isEmpty());

        // A weak new password is refused, and the code remains usable, as the next call shows.
        const HttpResult weak = http.post(kApi + "resetPassword?key=k", {{"oobCode", code}, {"newPassword", "123"}});
        QCOMPARE(weak.errorMessage(), QString("WEAK_PASSWORD : Password should be at least 6 characters"));
        const HttpResult reset = http.post(kApi + "resetPassword?key=k", {{"oobCode", code}, {"newPassword", "new-secret"}});
        QCOMPARE(reset.status, 200);
        QCOMPARE(reset.json.value("requestType").toString(), QString("PASSWORD_RESET"));
        QCOMPARE(reset.json.value("email").toString(), QString("reset@lyra.local"));

        // A code works only once.
        const HttpResult reused = http.post(kApi + "resetPassword?key=k", {{"oobCode", code}, {"newPassword", "other-secret"}});
        QCOMPARE(reused.errorMessage(), QString("INVALID_OOB_CODE"));
        QCOMPARE(http.post(kApi + "signInWithPassword?key=k", {{"email", "reset@lyra.local"}, {"password", "old-secret"}})
                     .errorMessage(),
                 QString("INVALID_PASSWORD"));
        QCOMPARE(http.post(kApi + "signInWithPassword?key=k", {{"email", "reset@lyra.local"}, {"password", "new-secret"}})
                     .status,
                 200);
        // Sessions of the old password end.
        const HttpResult refresh = http.send("POST", "/securetoken.googleapis.com/v1/token?key=k",
                                             "grant_type=refresh_token&refresh_token=" + session.refreshToken.toUtf8(),
                                             {{"Content-Type", "application/x-www-form-urlencoded"}});
        QCOMPARE(refresh.errorMessage(), QString("INVALID_REFRESH_TOKEN"));
    }

    void refreshRefusals_data()
    {
        QTest::addColumn<QByteArray>("form");
        QTest::addColumn<QString>("message");
        QTest::addRow("no grant type") << QByteArray("refresh_token=abc") << "MISSING_GRANT_TYPE";
        QTest::addRow("other grant type") << QByteArray("grant_type=password&refresh_token=abc") << "INVALID_GRANT_TYPE";
        QTest::addRow("no refresh token") << QByteArray("grant_type=refresh_token") << "MISSING_REFRESH_TOKEN";
        QTest::addRow("unknown refresh token") << QByteArray("grant_type=refresh_token&refresh_token=abc")
                                               << "INVALID_REFRESH_TOKEN";
    }

    void refreshRefusals()
    {
        QFETCH(QByteArray, form);
        QFETCH(QString, message);
        // Form-encoded body with its own Content-Type, so send() does not label it JSON.
        const HttpResult r = m_plain->http.send("POST", "/securetoken.googleapis.com/v1/token?key=k", form,
                                                {{"Content-Type", "application/x-www-form-urlencoded"}});
        QCOMPARE(r.status, 400);
        QCOMPARE(r.errorMessage(), message);
    }

    void shortLivedTokenExpiresAndRefreshRenewsIt()
    {
        ServerOptions options;
        // Expiry is counted from the whole second of issue, so a token lives 2 to 3 s here.
        options.tokenLifetimeSeconds = 3;
        CloudFixture cloud(options);
        const fx::Session session = fx::signUp(cloud.http, "short@lyra.local");
        const QString own = fx::kDocs + "/users/" + session.uid;
        // A user document with email and rool fields, written to the user's own path.
        const QJsonObject doc = fx::fields({{"email", fx::str("short@lyra.local")}, {"rool", fx::str("customer")}});
        // Succeeds while the token is fresh, so the later 401 can only come from expiry.
        QCOMPARE(cloud.http.patch(own, doc, fx::bearer(session.idToken)).status, 200);

        // 3.2 s is past the latest possible expiry, 3 s after the second of issue.
        QTest::qWait(3200);
        const HttpResult stale = cloud.http.send("GET", own, {}, fx::bearer(session.idToken));
        QCOMPARE(stale.status, 401);
        QCOMPARE(stale.errorStatus(), QString("UNAUTHENTICATED"));
        // The lookup reports TOKEN_EXPIRED, not INVALID_ID_TOKEN, which keeps an expired token
        // apart from a forged one.
        QCOMPARE(cloud.http.post(kApi + "lookup?key=k", {{"idToken", QString(session.idToken)}}).errorMessage(),
                 QString("TOKEN_EXPIRED"));

        const HttpResult refreshed = cloud.http.send(
            "POST", "/securetoken.googleapis.com/v1/token?key=k",
            "grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(session.refreshToken),
            {{"Content-Type", "application/x-www-form-urlencoded"}});
        QCOMPARE(refreshed.status, 200);
        QCOMPARE(refreshed.json.value("token_type").toString(), QString("Bearer"));
        // expires_in follows the configured lifetime, here 3.
        QCOMPARE(refreshed.json.value("expires_in").toString(), QString("3"));
        QCOMPARE(refreshed.json.value("user_id").toString(), session.uid);
        // Refreshing keeps the same refresh token; only the id token is new.
        QCOMPARE(refreshed.json.value("refresh_token").toString(), session.refreshToken);
        QCOMPARE(refreshed.json.value("access_token"), refreshed.json.value("id_token"));
        const QByteArray fresh = refreshed.json.value("id_token").toString().toUtf8();
        QCOMPARE(cloud.http.send("GET", own, {}, fx::bearer(fresh)).status, 200);
    }

    void tamperedTokenIsRefused_data()
    {
        QTest::addColumn<int>("part");
        QTest::addRow("payload changed") << 1;
        QTest::addRow("signature changed") << 2;
    }

    void tamperedTokenIsRefused()
    {
        QFETCH(int, part);
        // Both rows sign up on the shared plain server, so each needs its own address or the
        // second would get EMAIL_EXISTS.
        const fx::Session session = fx::signUp(m_plain->http, QStringLiteral("tamper%1@lyra.local").arg(part));
        QList<QByteArray> parts = session.idToken.split('.');
        if (part == 1) {
            // Claim to be someone else, keeping the signature.
            QJsonObject claims = QJsonDocument::fromJson(QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding)).object();
            claims["sub"] = "someone-else";
            // Re-encoded in base64url without padding, so only the sub claim differs from the
            // token that was issued.
            parts[1] = QJsonDocument(claims).toJson(QJsonDocument::Compact).toBase64(
                QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        } else {
            // Swaps the fourth signature character between A and B, so the signature always
            // changes.
            parts[2][3] = parts[2][3] == 'A' ? 'B' : 'A';
        }
        const QByteArray forged = parts.join('.');
        // The forged token claims the uid of the document asked for. Getting 401 shows the token
        // itself is rejected, not just the access.
        const HttpResult r = m_plain->http.send("GET", fx::kDocs + "/users/someone-else", {}, fx::bearer(forged));
        QCOMPARE(r.status, 401);
        QCOMPARE(m_plain->http.post(kApi + "lookup?key=k", {{"idToken", QString(forged)}}).errorMessage(),
                 QString("INVALID_ID_TOKEN"));
    }
};

QTEST_GUILESS_MAIN(TestLocalCloudAccounts)
#include "test_localcloud_accounts.moc"
