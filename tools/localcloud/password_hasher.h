#pragma once
// Salted PBKDF2-SHA256 password hashes: "pbkdf2-sha256$ITER$SALT$HASH".

#include <QByteArray>
#include <QString>

namespace lyra::localcloud {

class PasswordHasher {
public:
    static QByteArray hash(const QString &password, int iterations = kDefaultIterations);
    static bool verify(const QString &password, const QByteArray &stored);

    // Kept modest: every sign-in runs it on the server's one thread.
    static constexpr int kDefaultIterations = 10000;
};

} // namespace lyra::localcloud
