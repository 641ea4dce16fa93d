/*
 * Builds the what() text of each cloud failure from a fixed type prefix plus its detail, and keeps
 * the structured parts alongside (auth code, HTTP status, database status and message) for callers
 * that branch on them.
 */
#include "cloud/cloud_errors.h"

namespace lyra {

CloudError::CloudError(const QString &text)
    : std::runtime_error(text.toStdString())
{
}

QString CloudError::text() const
{
    return QString::fromUtf8(what());
}

AuthException::AuthException(const QString &code)
    : CloudError(QStringLiteral("AuthException: ") + code)
    , m_code(code)
{
}

// Only the first " : " counts and the result is trimmed. Example: "EMAIL_EXISTS" gives itself, and
// "WEAK_PASSWORD : too short" gives "WEAK_PASSWORD".
QString AuthException::codeOf(const QString &message)
{
    const qsizetype cut = message.indexOf(QLatin1String(" : "));
    return (cut < 0 ? message : message.left(cut)).trimmed();
}

NetworkError::NetworkError(const QString &reason)
    : CloudError(QStringLiteral("NetworkError: ") + reason)
{
}

TimeoutError::TimeoutError()
    : CloudError(QStringLiteral("TimeoutError: the service did not answer in time"))
{
}

ServiceError::ServiceError(const QString &reason)
    : CloudError(QStringLiteral("ServiceError: ") + reason)
{
}

NotSignedIn::NotSignedIn()
    : CloudError(QStringLiteral("NotSignedIn: no user is signed in"))
{
}

// The message part is appended only when present: status "ABORTED" with no message gives
// "FirestoreError: ABORTED".
FirestoreError::FirestoreError(int httpStatus, const QString &status, const QString &message)
    : CloudError(QStringLiteral("FirestoreError: ") + status
                 + (message.isEmpty() ? QString() : QStringLiteral(": ") + message))
    , m_httpStatus(httpStatus)
    , m_status(status)
    , m_message(message)
{
}

DocumentNotFound::DocumentNotFound(int httpStatus, const QString &message)
    : FirestoreError(httpStatus, QStringLiteral("NOT_FOUND"), message)
{
}

StorageError::StorageError(int httpStatus, const QString &reason)
    : CloudError(QStringLiteral("StorageError: ") + reason)
    , m_httpStatus(httpStatus)
{
}

} // namespace lyra
