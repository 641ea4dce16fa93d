#pragma once
// What one local cloud serves and how: chosen on the command line.

#include <QString>

namespace lyra::localcloud {

struct ServerOptions {
    QString dataDir;
    quint16 port = 0;                             // 0: any free port
    QString projectId = QStringLiteral("demo-lyra");
    QString bucket = QStringLiteral("demo-lyra.appspot.com");
    qint64 tokenLifetimeSeconds = 3600;
    // On: INVALID_LOGIN_CREDENTIALS for unknown e-mails and wrong passwords,
    // and a reset for an unknown e-mail answers as if sent.
    bool enumerationProtection = false;
    // Empty: any non-empty key is taken, as the vendor's emulator does.
    QString apiKey;
    qint64 maxBodyBytes = 12 * 1024 * 1024;       // storage uploads
    qint64 maxJsonBodyBytes = 2 * 1024 * 1024;    // accounts and documents
    // Past this a connection is cut off unanswered-for: the HTTP server buffers
    // a whole body before it hands the request over.
    qint64 maxBufferedBytes = 64 * 1024 * 1024;
};

} // namespace lyra::localcloud
