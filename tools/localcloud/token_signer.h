#pragma once
// Issues and checks the ID tokens: JWT-shaped, HMAC-SHA256 signed with the
// data folder's own secret, expiring after the configured lifetime.

#include <QByteArray>
#include <QString>

#include <optional>

namespace lyra::localcloud {

struct TokenClaims {
    QString uid;
    QString email;
    qint64 issuedAt = 0;
    qint64 expiresAt = 0;
};

class TokenSigner {
public:
    TokenSigner(QByteArray secret, QString projectId, qint64 lifetimeSeconds);

    QByteArray issue(const QString &uid, const QString &email, qint64 authTime) const;
    // The claims of a token whose signature, audience and expiry hold.
    std::optional<TokenClaims> verify(const QByteArray &token, bool *expired = nullptr) const;
    qint64 lifetime() const { return m_lifetime; }

private:
    QByteArray m_secret;
    QString m_projectId;
    qint64 m_lifetime;
};

} // namespace lyra::localcloud
