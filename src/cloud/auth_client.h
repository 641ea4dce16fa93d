#pragma once
// The account client: e-mail/password sign-up, sign-in, password reset and the
// ID token that the other clients send. Its token store is memory only: no
// token ever reaches the disk, so every run starts signed out. The token is
// refreshed through the secure-token service shortly before it expires, so a
// session of many hours keeps working.
//
// Failures: AuthException ("AuthException: CODE") when the service refuses,
// NetworkError / TimeoutError when it cannot be reached, ServiceError for an
// answer outside the protocol, NotSignedIn when a user is needed and absent.
// The client must outlive the tasks it returns.

#include "cloud/settings.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QCoroTask>

class QNetworkAccessManager;

namespace lyra {

class AuthClient : public QObject {
    Q_OBJECT
public:
    struct User {
        QString uid;
        QString email;
    };

    AuthClient(const Settings &settings, QNetworkAccessManager *nam, QObject *parent = nullptr);

    bool isSignedIn() const;

    QCoro::Task<> signIn(QString email, QString password);
    // Creates the account; the new user is signed in at once.
    QCoro::Task<> signUp(QString email, QString password);
    QCoro::Task<> sendPasswordReset(QString email);
    void signOut();

    // The signed-in user; throws NotSignedIn when there is none.
    User currentUser() const;

    // A valid ID token, refreshed first when it expires within the refresh
    // margin. Throws NotSignedIn when signed out.
    QCoro::Task<QString> idToken();

    // How long before expiry the token is renewed (default 300 s).
    int refreshMarginSeconds() const { return m_refreshMarginSeconds; }
    void setRefreshMarginSeconds(int seconds) { m_refreshMarginSeconds = seconds; }

    int requestTimeoutMs() const { return m_timeoutMs; }
    void setRequestTimeoutMs(int ms) { m_timeoutMs = ms; }

Q_SIGNALS:
    void signedInChanged();

private:
    struct Session {
        QString uid;
        QString email;
        QString idToken;
        QString refreshToken;
        QDateTime expiresAt; // UTC
    };

    QCoro::Task<QJsonObject> callAccounts(QString method, QJsonObject body);
    QCoro::Task<> refresh();
    void startSession(const QJsonObject &answer);

    Settings m_settings;
    QNetworkAccessManager *m_nam;
    Session m_session;
    bool m_signedIn = false;
    // Changes with every sign-in and sign-out, so an answer that arrives after
    // the session it belongs to has ended is dropped.
    quint64 m_generation = 0;
    int m_refreshMarginSeconds = 300;
    int m_timeoutMs;
};

} // namespace lyra
