/*
 * Hashes and checks passwords with PBKDF2-SHA256 in the text form "pbkdf2-sha256$ITER$SALT$HASH".
 * hash draws a fresh salt on each call, so two hashes of one password differ. verify reads the
 * iteration count and the salt back from the stored text and derives again.
 */
#include "password_hasher.h"

#include <QList>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace lyra::localcloud {

namespace {
QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, 32);
}
} // namespace

QByteArray PasswordHasher::hash(const QString &password, int iterations)
{
    // Sixteen salt bytes are filled as four 32-bit words from the system generator. For example,
    // hash("x", 10000) gives "pbkdf2-sha256$10000$", then 24 base64 characters, then "$", then 44
    // more.
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), salt.size() / 4);
    return "pbkdf2-sha256$" + QByteArray::number(iterations) + '$' + salt.toBase64() + '$'
        + derive(password, salt, iterations).toBase64();
}

bool PasswordHasher::verify(const QString &password, const QByteArray &stored)
{
    // Base64 has no '$', so a well-formed value splits into exactly four parts.
    const QList<QByteArray> parts = stored.split('$');
    if (parts.size() != 4 || parts[0] != "pbkdf2-sha256")
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations <= 0)
        return false;
    const QByteArray expected = QByteArray::fromBase64(parts[3]);
    const QByteArray actual = derive(password, QByteArray::fromBase64(parts[2]), iterations);
    if (actual.size() != expected.size())
        return false;
    // Every byte is compared, without stopping at the first difference.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < actual.size(); ++i)
        diff |= static_cast<unsigned char>(actual[i] ^ expected[i]);
    return diff == 0;
}

} // namespace lyra::localcloud
