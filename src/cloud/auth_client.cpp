/*
 * Talks to the account service over HTTP. callAccounts posts JSON to "/accounts:<method>" with the
 * API key as a query item, and signIn and signUp turn a successful answer into an in-memory
 * Session through startSession. idToken hands out the stored token and first calls refresh when
 * expiry falls within the margin; refresh swaps in new tokens or, when the service refuses with a
 * message, ends the session. m_generation changes on each sign-in and sign-out, and together with
 * the QPointer guards it stops answers that arrive after the object is gone or the session has
 * changed from altering state.
 */
#include "cloud/auth_client.h"

#include "cloud/cloud_errors.h"
#include "cloud/http_exchange.h"
#include "core/utilities/debug_log.h"

#include <QJsonDocument>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrlQuery>

namespace lyra {

namespace {

QUrl withKey(const QUrl &base, const QString &tail, const QString &apiKey)
{
    QString text = base.toString(QUrl::FullyEncoded);
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    QUrl url(text + tail);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("key"), QString::fromLatin1(QUrl::toPercentEncoding(apiKey)));
    url.setQuery(query);
    return url;
}

// The `exp` claim of a JWT, read without checking the signature: the client
// only uses it to renew in time, never to decide access.
QDateTime jwtExpiry(const QString &token)
{
    // A JWT is header.payload.signature, and only the payload, the second part, is decoded. Any
    // base64url error yields an invalid QDateTime, and expiryOf then falls back.
    const QList<QStringView> parts = QStringView(token).split(QLatin1Char('.'));
    if (parts.size() < 2)
        return {};
    const auto decoded = QByteArray::fromBase64Encoding(
        parts.at(1).toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    const QJsonValue exp = QJsonDocument::fromJson(*decoded).object().value(QLatin1String("exp"));
    // A missing, non-numeric or non-positive exp counts as unknown.
    if (!exp.isDouble() || exp.toDouble() <= 0)
        return {};
    return QDateTime::fromSecsSinceEpoch(qint64(exp.toDouble()), Qt::UTC);
}

// Prefers the token's own exp. Otherwise it takes the service's expiresIn seconds from now, or
// 3600 s when that is missing, not a number or not positive. Example: expiresIn "1800" with an
// unreadable token gives now + 30 min.
QDateTime expiryOf(const QString &idToken, const QString &expiresIn)
{
    const QDateTime fromToken = jwtExpiry(idToken);
    if (fromToken.isValid())
        return fromToken;
    bool ok = false;
    const int seconds = expiresIn.toInt(&ok);
    return QDateTime::currentDateTimeUtc().addSecs(ok && seconds > 0 ? seconds : 3600);
}

// An answer carrying an error message becomes an AuthException with the message's code; anything
// else is reported as a ServiceError naming the HTTP status.
void throwRefusal(const HttpAnswer &answer)
{
    const QString message = errorMessageOf(answer.json());
    if (message.isEmpty())
        throw ServiceError(QStringLiteral("unexpected answer of the account service (HTTP %1)").arg(answer.status));
    throw AuthException(AuthException::codeOf(message));
}

} // namespace

AuthClient::AuthClient(const Settings &settings, QNetworkAccessManager *nam, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_nam(nam)
    , m_timeoutMs(defaultRequestTimeoutMs)
{
}

bool AuthClient::isSignedIn() const
{
    return m_signedIn;
}

// Only uid and email leave the object; the tokens stay inside.
AuthClient::User AuthClient::currentUser() const
{
    if (!m_signedIn)
        throw NotSignedIn();
    return {m_session.uid, m_session.email};
}

// Every account call is a POST, and a non-OK answer always throws through throwRefusal, so callers
// only ever receive the JSON of a success.
QCoro::Task<QJsonObject> AuthClient::callAccounts(QString method, QJsonObject body)
{
    QNetworkRequest request(withKey(m_settings.authUrl, QStringLiteral("/accounts:") + method, m_settings.apiKey));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const HttpAnswer answer = co_await exchange(m_nam, request, QByteArrayLiteral("POST"),
                                                QJsonDocument(body).toJson(QJsonDocument::Compact), m_timeoutMs);
    if (!answer.ok())
        throwRefusal(answer);
    co_return answer.json();
}

// The session is built in a local first and stored only when the uid and both tokens are present,
// so a malformed answer leaves any previous session as it was.
void AuthClient::startSession(const QJsonObject &answer)
{
    Session s;
    s.uid = answer.value(QLatin1String("localId")).toString();
    s.email = answer.value(QLatin1String("email")).toString();
    s.idToken = answer.value(QLatin1String("idToken")).toString();
    s.refreshToken = answer.value(QLatin1String("refreshToken")).toString();
    if (s.uid.isEmpty() || s.idToken.isEmpty() || s.refreshToken.isEmpty())
        throw ServiceError(QStringLiteral("the account service answered without a user or tokens"));
    s.expiresAt = expiryOf(s.idToken, answer.value(QLatin1String("expiresIn")).toString());
    m_session = s;
    // Bumping the generation here makes a refresh still pending from the previous session drop its
    // answer.
    ++m_generation;
    m_signedIn = true;
    qCDebug(lcCloud) << "signed in, user" << s.uid;
    Q_EMIT signedInChanged();
}

QCoro::Task<> AuthClient::signIn(QString email, QString password)
{
    // If the client is destroyed while the request is pending, the answer is discarded instead of
    // being written into a freed object.
    QPointer<AuthClient> self(this);
    QJsonObject body{{QStringLiteral("email"), email},
                     {QStringLiteral("password"), password},
                     {QStringLiteral("returnSecureToken"), true}};
    const QJsonObject answer = co_await callAccounts(QStringLiteral("signInWithPassword"), body);
    if (self)
        startSession(answer);
}

QCoro::Task<> AuthClient::signUp(QString email, QString password)
{
    QPointer<AuthClient> self(this);
    QJsonObject body{{QStringLiteral("email"), email},
                     {QStringLiteral("password"), password},
                     {QStringLiteral("returnSecureToken"), true}};
    const QJsonObject answer = co_await callAccounts(QStringLiteral("signUp"), body);
    if (self)
        startSession(answer);
}

QCoro::Task<> AuthClient::sendPasswordReset(QString email)
{
    QJsonObject body{{QStringLiteral("requestType"), QStringLiteral("PASSWORD_RESET")},
                     {QStringLiteral("email"), email}};
    co_await callAccounts(QStringLiteral("sendOobCode"), body);
}

void AuthClient::signOut()
{
    // Returns early when already signed out, so no second signedInChanged is emitted.
    if (!m_signedIn)
        return;
    m_session = {};
    m_signedIn = false;
    ++m_generation;
    qCDebug(lcCloud) << "signed out";
    Q_EMIT signedInChanged();
}

QCoro::Task<QString> AuthClient::idToken()
{
    if (!m_signedIn)
        throw NotSignedIn();
    // Example: with a 300 s margin and expiry at 12:00 UTC, the token is renewed from 11:55 on.
    const QDateTime renewAt = m_session.expiresAt.addSecs(-m_refreshMarginSeconds);
    if (QDateTime::currentDateTimeUtc() >= renewAt) {
        QPointer<AuthClient> self(this);
        co_await refresh();
        // refresh may itself have signed out after a refused renewal, or a sign-out may have come
        // meanwhile; either way no token is returned.
        if (!self || !m_signedIn)
            throw NotSignedIn();
    }
    // A copy: QCoro 0.8 moves from a non-const lvalue handed to co_return,
    // which would empty the member.
    co_return QString(m_session.idToken);
}

// Posts the refresh token form-encoded to "<tokenUrl>/token". The generation captured before the
// wait tells whether the session is still the one that asked.
QCoro::Task<> AuthClient::refresh()
{
    QPointer<AuthClient> self(this);
    const quint64 generation = m_generation;
    QNetworkRequest request(withKey(m_settings.tokenUrl, QStringLiteral("/token"), m_settings.apiKey));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    const QByteArray body = QByteArrayLiteral("grant_type=refresh_token&refresh_token=")
                            + QUrl::toPercentEncoding(m_session.refreshToken);
    const HttpAnswer answer = co_await exchange(m_nam, request, QByteArrayLiteral("POST"), body, m_timeoutMs);
    if (!self || generation != m_generation)
        co_return; // signed out or another user signed in meanwhile
    if (!answer.ok()) {
        const QString message = errorMessageOf(answer.json());
        // Only a refusal that carries a message ends the session. An answer without one is still
        // thrown as a ServiceError but leaves the user signed in, so a broken reply does not log
        // them out.
        if (!message.isEmpty()) {
            // The session cannot be renewed any more: it is over.
            qCWarning(lcCloud) << "token refresh refused:" << AuthException::codeOf(message);
            signOut();
        }
        throwRefusal(answer);
    }
    const QJsonObject json = answer.json();
    // Uses id_token, or access_token when id_token is missing.
    QString idToken = json.value(QLatin1String("id_token")).toString();
    if (idToken.isEmpty())
        idToken = json.value(QLatin1String("access_token")).toString();
    if (idToken.isEmpty())
        throw ServiceError(QStringLiteral("the token service answered without a token"));
    m_session.idToken = idToken;
    const QString refreshToken = json.value(QLatin1String("refresh_token")).toString();
    // An answer without a new refresh token keeps the old one.
    if (!refreshToken.isEmpty())
        m_session.refreshToken = refreshToken;
    m_session.expiresAt = expiryOf(idToken, json.value(QLatin1String("expires_in")).toString());
    qCDebug(lcCloud) << "ID token renewed";
}

} // namespace lyra
