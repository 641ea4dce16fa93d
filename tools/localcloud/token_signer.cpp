/*
 * Issues and checks JWT-shaped tokens signed with HMAC-SHA256 under a secret given at
 * construction. issue builds a fixed header and a claims payload and base64url-encodes each
 * without padding. It joins them with a dot and appends the encoded signature of that joined text.
 * verify recomputes the signature over a token's first two parts and compares it byte by byte. It
 * then decodes the payload and checks audience, subject and expiry in that order. The signer holds
 * only the secret, project id and lifetime, so it checks any token it issued while those stay the
 * same.
 */
#include "token_signer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>

namespace lyra::localcloud {

namespace {
// The same flags are used to encode every part in issue and to decode the parts in verify.
constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// Compact JSON keeps the encoded part free of whitespace. QJsonObject keeps its keys sorted, so
// the claim order is fixed.
QByteArray encodePart(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toBase64(kBase64Url);
}

// Compares in time independent of where the first difference lies.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    // Inputs of different lengths return at once. Equal-length inputs OR together the XOR of every
    // byte pair, so the loop always runs to the end.
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
} // namespace

TokenSigner::TokenSigner(QByteArray secret, QString projectId, qint64 lifetimeSeconds)
    : m_secret(std::move(secret)), m_projectId(std::move(projectId)), m_lifetime(lifetimeSeconds)
{
}

QByteArray TokenSigner::issue(const QString &uid, const QString &email, qint64 authTime) const
{
    // iat and exp are seconds since the epoch: with a lifetime of 3600 and now = 1000, exp is
    // 4600.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QJsonObject header{{"alg", "HS256"}, {"typ", "JWT"}};
    const QJsonObject payload{
        {"iss", "https://securetoken.google.com/" + m_projectId},
        {"aud", m_projectId},
        {"auth_time", authTime},
        {"user_id", uid},
        {"sub", uid},
        {"iat", now},
        {"exp", now + m_lifetime},
        {"email", email},
        {"email_verified", false},
        {"firebase", QJsonObject{{"identities", QJsonObject{{"email", QJsonArray{email}}}},
                                 {"sign_in_provider", "password"}}},
    };
    // The signature covers exactly the encoded header, a dot and the encoded payload. These are
    // the same bytes verify rebuilds from parts[0] and parts[1].
    const QByteArray signingInput = encodePart(header) + '.' + encodePart(payload);
    const QByteArray signature =
        QMessageAuthenticationCode::hash(signingInput, m_secret, QCryptographicHash::Sha256);
    return signingInput + '.' + signature.toBase64(kBase64Url);
}

std::optional<TokenClaims> TokenSigner::verify(const QByteArray &token, bool *expired) const
{
    // expired is cleared first. It becomes true only for a token that passed every other check and
    // whose exp has been reached.
    if (expired)
        *expired = false;
    const QList<QByteArray> parts = token.split('.');
    // A token without exactly two dots is rejected before any hashing.
    if (parts.size() != 3)
        return std::nullopt;
    // The signature is checked before the payload is decoded, so content without a matching
    // signature is never parsed.
    const QByteArray expected = QMessageAuthenticationCode::hash(parts[0] + '.' + parts[1], m_secret,
                                                                 QCryptographicHash::Sha256);
    const auto decodedSignature = QByteArray::fromBase64Encoding(parts[2], kBase64Url);
    if (!decodedSignature || !sameBytes(*decodedSignature, expected))
        return std::nullopt;
    const auto payloadBytes = QByteArray::fromBase64Encoding(parts[1], kBase64Url);
    if (!payloadBytes)
        return std::nullopt;
    const QJsonObject payload = QJsonDocument::fromJson(*payloadBytes).object();
    // The audience must equal this signer's project id. The issuer claim is not read.
    if (payload.value("aud").toString() != m_projectId)
        return std::nullopt;
    TokenClaims claims;
    claims.uid = payload.value("sub").toString();
    claims.email = payload.value("email").toString();
    claims.issuedAt = payload.value("iat").toInteger();
    claims.expiresAt = payload.value("exp").toInteger();
    // A missing or empty sub rejects the token even when the signature holds.
    if (claims.uid.isEmpty())
        return std::nullopt;
    // The token is expired from its exp second onward: with exp = 4600 it already fails at 4600.
    if (QDateTime::currentSecsSinceEpoch() >= claims.expiresAt) {
        if (expired)
            *expired = true;
        return std::nullopt;
    }
    return claims;
}

} // namespace lyra::localcloud
