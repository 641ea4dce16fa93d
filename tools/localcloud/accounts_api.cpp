/*
 * Serves the account routes of the local cloud. handle() sorts each request by its path segments
 * into sign-up, password sign-in, sending and using reset codes, ID-token lookup, token refresh,
 * and an outbox listing of reset codes. Every handler reads and writes through the shared
 * CloudStore and gets ID tokens from the TokenSigner. Sign-up and sign-in both end in session(),
 * which stores only the SHA-256 of a fresh refresh token and returns the raw token once. Refresh
 * later hashes the presented token to find its owner, and a password reset deletes every stored
 * hash for the account.
 */
#include "accounts_api.h"

#include "password_hasher.h"
#include "service_errors.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace lyra::localcloud {

namespace {
// Shared by sign-up and password reset, which both refuse passwords shorter than 6 characters with
// this message.
const QString kWeakPassword = QStringLiteral("WEAK_PASSWORD : Password should be at least 6 characters");

// Builds a string of `length` characters, each drawn from 62 letters and digits by the system
// random generator. It makes uids (28 characters), refresh tokens (64) and reset codes (32).
QString randomText(int length)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i)
        text += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]);
    return text;
}

bool validEmail(const QString &email)
{
    static const QRegularExpression re(QStringLiteral(R"(^[^@\s]+@[^@\s.]+(\.[^@\s.]+)*$)"));
    return re.match(email).hasMatch();
}

QByteArray tokenHash(const QString &token)
{
    // Refresh tokens are kept in the store only as this digest; refresh() hashes the token it
    // receives the same way to find the matching row.
    return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256);
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}
} // namespace

AccountsApi::AccountsApi(CloudStore &store, const TokenSigner &signer, const ServerOptions &options)
    : m_store(store), m_signer(signer), m_options(options)
{
}

std::optional<HttpResponse> AccountsApi::checkKey(const HttpRequest &request) const
{
    // An absent key and an empty one are treated alike and answered with missingApiKey.
    const QString key = request.queryValue("key").value_or(QString());
    if (key.isEmpty())
        return errors::missingApiKey();
    // With no key configured, any non-empty key is accepted; otherwise the key must match exactly.
    if (!m_options.apiKey.isEmpty() && key != m_options.apiKey)
        return errors::badApiKey();
    return std::nullopt;
}

HttpResponse AccountsApi::handle(const HttpRequest &request, const QString &baseUrl)
{
    const QStringList &s = request.segments;
    // Outbox route, e.g. GET emulator/v1/projects/<project>/oobCodes. It needs no API key, but the
    // project segment must equal the configured project id.
    if (s.size() == 5 && s[0] == "emulator" && s[1] == "v1" && s[2] == "projects" && s[4] == "oobCodes") {
        if (request.method != "GET")
            return errors::notFound();
        if (s[3] != m_options.projectId)
            return errors::firestore(400, "INVALID_ARGUMENT", "Project ID does not match.");
        return oobCodes(baseUrl);
    }
    // Token refresh reads its own body format, so it is dispatched before the JSON parsing below.
    if (s.size() == 3 && s[0] == "securetoken.googleapis.com" && s[1] == "v1" && s[2] == "token") {
        if (request.method != "POST")
            return errors::notFound();
        if (auto refused = checkKey(request))
            return *refused;
        return refresh(request);
    }
    if (s.size() != 3 || s[0] != "identitytoolkit.googleapis.com" || s[1] != "v1" || request.method != "POST")
        return errors::notFound();
    static const QStringList methods{"accounts:signUp", "accounts:signInWithPassword", "accounts:sendOobCode",
                                     "accounts:resetPassword", "accounts:lookup"};
    // Unknown methods answer 404 before the key is checked, so a bad key is reported only for a
    // known method.
    if (!methods.contains(s[2]))
        return errors::notFound();
    if (auto refused = checkKey(request))
        return *refused;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &parseError);
    // A body that parses but is not an object, such as an array, is refused here like malformed
    // JSON.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return errors::auth(QStringLiteral("Invalid JSON payload received. %1").arg(parseError.errorString()));
    const QJsonObject body = document.object();
    if (s[2] == "accounts:signUp")
        return signUp(body);
    if (s[2] == "accounts:signInWithPassword")
        return signIn(body);
    if (s[2] == "accounts:sendOobCode")
        return sendOobCode(body);
    if (s[2] == "accounts:resetPassword")
        return resetPassword(body);
    return lookup(body);
}

// Returns the new uid, or an empty string when the lower-cased e-mail is already taken or the
// insert fails; callers must test for an empty result.
QString AccountsApi::createAccount(const QString &email, const QString &password)
{
    const QString normalized = email.toLower();
    if (m_store.accountByEmail(normalized))
        return {};
    Account account;
    account.uid = randomText(28);
    account.email = normalized;
    account.passwordHash = PasswordHasher::hash(password);
    // All three times start equal, so a new account's password counts as set at creation.
    account.createdMs = account.lastLoginMs = account.passwordUpdatedMs = nowMs();
    if (!m_store.insertAccount(account))
        return {};
    return account.uid;
}

// Builds the sign-in reply shared by signUp and signIn: a new 64-character refresh token whose
// hash is stored for the uid, and an ID token issued at the current second. expiresIn is sent as
// text.
QJsonObject AccountsApi::session(const Account &account)
{
    const QString refreshToken = randomText(64);
    m_store.addRefreshToken(tokenHash(refreshToken), account.uid);
    return QJsonObject{
        {"localId", account.uid},
        {"email", account.email},
        {"idToken", QString::fromLatin1(m_signer.issue(account.uid, account.email,
                                                       QDateTime::currentSecsSinceEpoch()))},
        {"refreshToken", refreshToken},
        {"expiresIn", QString::number(m_signer.lifetime())},
    };
}

// Checks run in a fixed order and the first failure decides the error. An empty e-mail gives
// MISSING_EMAIL even when the password is empty too, and a taken e-mail with a 3-character
// password gives EMAIL_EXISTS rather than the weak-password message.
HttpResponse AccountsApi::signUp(const QJsonObject &body)
{
    const QString email = body.value("email").toString().toLower();
    const QString password = body.value("password").toString();
    if (email.isEmpty())
        return errors::auth("MISSING_EMAIL");
    if (!validEmail(email))
        return errors::auth("INVALID_EMAIL");
    if (password.isEmpty())
        return errors::auth("MISSING_PASSWORD");
    if (m_store.accountByEmail(email))
        return errors::auth("EMAIL_EXISTS");
    if (password.size() < 6)
        return errors::auth(kWeakPassword);
    const QString uid = createAccount(email, password);
    // Reading the account back turns an empty uid from createAccount into a failed lookup, which
    // is reported as EMAIL_EXISTS.
    const auto account = m_store.accountByUid(uid);
    if (!account)
        return errors::auth("EMAIL_EXISTS");
    QJsonObject reply = session(*account);
    reply.insert("kind", "identitytoolkit#SignupNewUserResponse");
    return HttpResponse::json(200, reply);
}

HttpResponse AccountsApi::signIn(const QJsonObject &body)
{
    const QString email = body.value("email").toString().toLower();
    const QString password = body.value("password").toString();
    if (email.isEmpty() || !validEmail(email))
        return errors::auth("INVALID_EMAIL");
    if (password.isEmpty())
        return errors::auth("MISSING_PASSWORD");
    const auto account = m_store.accountByEmail(email);
    // With enumeration protection, an unknown e-mail and a wrong password get the same
    // INVALID_LOGIN_CREDENTIALS answer, so the reply does not show whether the address is
    // registered.
    if (!account) {
        return errors::auth(m_options.enumerationProtection ? QStringLiteral("INVALID_LOGIN_CREDENTIALS")
                                                            : QStringLiteral("EMAIL_NOT_FOUND"));
    }
    if (!PasswordHasher::verify(password, account->passwordHash)) {
        return errors::auth(m_options.enumerationProtection ? QStringLiteral("INVALID_LOGIN_CREDENTIALS")
                                                            : QStringLiteral("INVALID_PASSWORD"));
    }
    // Updates last_login_ms in the store. The reply below uses the account read before this
    // update, and session() needs only its uid and e-mail.
    m_store.touchLogin(account->uid, nowMs());
    QJsonObject reply = session(*account);
    reply.insert("kind", "identitytoolkit#VerifyPasswordResponse");
    reply.insert("registered", true);
    reply.insert("displayName", "");
    return HttpResponse::json(200, reply);
}

HttpResponse AccountsApi::sendOobCode(const QJsonObject &body)
{
    const QString requestType = body.value("requestType").toString();
    if (requestType.isEmpty())
        return errors::auth("MISSING_REQ_TYPE");
    if (requestType != "PASSWORD_RESET")
        return errors::auth("INVALID_REQ_TYPE : Unsupported request parameters.");
    const QString email = body.value("email").toString().toLower();
    if (email.isEmpty())
        return errors::auth("MISSING_EMAIL");
    if (!validEmail(email))
        return errors::auth("INVALID_EMAIL");
    // With enumeration protection, the same reply is sent whether or not a code is stored, so an
    // unknown address looks like a success.
    const QJsonObject reply{{"kind", "identitytoolkit#GetOobConfirmationCodeResponse"}, {"email", email}};
    if (!m_store.accountByEmail(email)) {
        if (m_options.enumerationProtection)
            return HttpResponse::json(200, reply);
        return errors::auth("EMAIL_NOT_FOUND");
    }
    // Only known addresses get a code. It is stored with the next sequence number, so oobCodes()
    // lists it after earlier ones.
    m_store.addOobCode(OobCode{randomText(32), email, requestType});
    return HttpResponse::json(200, reply);
}

HttpResponse AccountsApi::resetPassword(const QJsonObject &body)
{
    const QString code = body.value("oobCode").toString();
    if (code.isEmpty())
        return errors::auth("MISSING_OOB_CODE");
    const auto oob = m_store.oobCode(code);
    // A code of another request type is refused the same way as an unknown code.
    if (!oob || oob->requestType != "PASSWORD_RESET")
        return errors::auth("INVALID_OOB_CODE");
    const auto account = m_store.accountByEmail(oob->email);
    if (!account)
        return errors::auth("USER_NOT_FOUND");
    const QJsonObject reply{{"kind", "identitytoolkit#ResetPasswordResponse"},
                            {"email", account->email},
                            {"requestType", "PASSWORD_RESET"}};
    // Without newPassword, the code is only checked and stays stored, so it can still be used
    // later.
    if (!body.contains("newPassword"))
        return HttpResponse::json(200, reply);  // only checks the code
    const QString password = body.value("newPassword").toString();
    if (password.size() < 6)
        return errors::auth(kWeakPassword);
    m_store.setPassword(account->uid, PasswordHasher::hash(password), nowMs());
    // The code is dropped only after the new password is saved, so each code serves one password
    // change.
    m_store.dropOobCode(code);
    // A new password ends the sessions opened with the old one.
    m_store.dropRefreshTokens(account->uid);
    return HttpResponse::json(200, reply);
}

// Checks the ID token through the signer, then answers with the stored record of the account named
// in its claims.
HttpResponse AccountsApi::lookup(const QJsonObject &body)
{
    const QByteArray token = body.value("idToken").toString().toUtf8();
    if (token.isEmpty())
        return errors::auth("MISSING_ID_TOKEN");
    bool expired = false;
    const auto claims = m_signer.verify(token, &expired);
    if (!claims)
        return errors::auth(expired ? QStringLiteral("TOKEN_EXPIRED") : QStringLiteral("INVALID_ID_TOKEN"));
    const auto account = m_store.accountByUid(claims->uid);
    if (!account)
        return errors::auth("USER_NOT_FOUND");
    const QJsonObject provider{{"providerId", "password"},
                               {"email", account->email},
                               {"federatedId", account->email},
                               {"rawId", account->email}};
    const QJsonObject user{
        {"localId", account->uid},
        {"email", account->email},
        {"emailVerified", false},
        {"providerUserInfo", QJsonArray{provider}},
        {"passwordUpdatedAt", double(account->passwordUpdatedMs)},
        {"validSince", QString::number(account->passwordUpdatedMs / 1000)},
        {"createdAt", QString::number(account->createdMs)},
        {"lastLoginAt", QString::number(account->lastLoginMs)},
        {"lastRefreshAt", QDateTime::fromMSecsSinceEpoch(account->lastLoginMs, Qt::UTC)
                              .toString(Qt::ISODateWithMs)},
    };
    return HttpResponse::json(200, QJsonObject{{"kind", "identitytoolkit#GetAccountInfoResponse"},
                                               {"users", QJsonArray{user}}});
}

HttpResponse AccountsApi::refresh(const HttpRequest &request)
{
    QString grantType;
    QString refreshToken;
    // Reads either a JSON body or a form-encoded one, chosen by the Content-Type prefix; any other
    // or missing type is read as a form.
    if (request.header("Content-Type").startsWith("application/json")) {
        const QJsonDocument document = QJsonDocument::fromJson(request.body);
        if (!document.isObject())
            return errors::auth("Invalid JSON payload received.");
        grantType = document.object().value("grant_type").toString();
        refreshToken = document.object().value("refresh_token").toString();
    } else {
        const auto form = parseQuery(request.body);
        for (const auto &pair : form) {
            if (pair.first == "grant_type")
                grantType = pair.second;
            else if (pair.first == "refresh_token")
                refreshToken = pair.second;
        }
    }
    if (grantType.isEmpty())
        return errors::auth("MISSING_GRANT_TYPE");
    if (grantType != "refresh_token")
        return errors::auth("INVALID_GRANT_TYPE");
    if (refreshToken.isEmpty())
        return errors::auth("MISSING_REFRESH_TOKEN");
    // A token unknown to the store, including one deleted by a password reset, gives
    // INVALID_REFRESH_TOKEN.
    const auto uid = m_store.refreshTokenOwner(tokenHash(refreshToken));
    if (!uid)
        return errors::auth("INVALID_REFRESH_TOKEN");
    const auto account = m_store.accountByUid(*uid);
    if (!account)
        return errors::auth("USER_NOT_FOUND");
    const QString idToken = QString::fromLatin1(
        m_signer.issue(account->uid, account->email, QDateTime::currentSecsSinceEpoch()));
    // The presented refresh token is sent back unchanged, and the same new ID token fills both
    // access_token and id_token.
    return HttpResponse::json(200, QJsonObject{
        {"access_token", idToken},
        {"expires_in", QString::number(m_signer.lifetime())},
        {"token_type", "Bearer"},
        {"refresh_token", refreshToken},
        {"id_token", idToken},
        {"user_id", account->uid},
        {"project_id", m_options.projectId},
    });
}

// Lists every stored reset code in creation order, each with a reset link built on the request's
// base URL.
HttpResponse AccountsApi::oobCodes(const QString &baseUrl)
{
    QJsonArray codes;
    for (const OobCode &code : m_store.oobCodes()) {
        const QString link = QStringLiteral("%1/emulator/action?mode=resetPassword&lang=en&oobCode=%2&apiKey=fake-api-key")
                                 .arg(baseUrl, code.code);
        codes.append(QJsonObject{{"email", code.email},
                                 {"oobCode", code.code},
                                 {"oobLink", link},
                                 {"requestType", code.requestType}});
    }
    return HttpResponse::json(200, QJsonObject{{"oobCodes", codes}});
}

} // namespace lyra::localcloud
