#pragma once
// The failures of the cloud clients. Each what() is the whole text a caller
// compares or logs; none of them ever carries a token, password or API key.
// The types are tiny and only meaningful together, so they share this file.

#include <QString>

#include <stdexcept>

namespace lyra {

// Base of every failure raised by the cloud clients.
class CloudError : public std::runtime_error {
public:
    explicit CloudError(const QString &text);
    QString text() const;
};

// The account service refused a request: what() is "AuthException: CODE",
// CODE being the service's message up to " : ".
class AuthException : public CloudError {
public:
    explicit AuthException(const QString &code);
    QString code() const { return m_code; }

    // The code of a service message: "WEAK_PASSWORD : Password should be..."
    // gives "WEAK_PASSWORD".
    static QString codeOf(const QString &message);

private:
    QString m_code;
};

// No HTTP answer at all: refused connection, unknown host, TLS failure...
class NetworkError : public CloudError {
public:
    explicit NetworkError(const QString &reason);
};

// The service did not answer within the request timeout.
class TimeoutError : public CloudError {
public:
    TimeoutError();
};

// An answer that does not follow the protocol (unexpected status, bad JSON).
class ServiceError : public CloudError {
public:
    explicit ServiceError(const QString &reason);
};

// An operation that needs a signed-in user was called while signed out.
class NotSignedIn : public CloudError {
public:
    NotSignedIn();
};

// The document database refused a request; status is the service's status
// text (PERMISSION_DENIED, FAILED_PRECONDITION, NOT_FOUND...).
class FirestoreError : public CloudError {
public:
    FirestoreError(int httpStatus, const QString &status, const QString &message);
    int httpStatus() const { return m_httpStatus; }
    QString status() const { return m_status; }
    QString message() const { return m_message; }

private:
    int m_httpStatus;
    QString m_status;
    QString m_message;
};

// The document asked for does not exist (or an exists=true precondition failed).
class DocumentNotFound : public FirestoreError {
public:
    DocumentNotFound(int httpStatus, const QString &message);
};

// Object storage refused a request or the storage client was misused.
// httpStatus is 0 when no request was made.
class StorageError : public CloudError {
public:
    StorageError(int httpStatus, const QString &reason);
    int httpStatus() const { return m_httpStatus; }

private:
    int m_httpStatus;
};

} // namespace lyra
