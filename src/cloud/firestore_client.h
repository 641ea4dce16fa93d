#pragma once
// The document database client (REST v1): get, list, set and update documents
// of one project's default database. Every request carries the signed-in
// user's ID token. Failures: FirestoreError (DocumentNotFound for a missing
// document) with the service's status, NetworkError / TimeoutError, NotSignedIn.
// The client must outlive the tasks it returns.

#include "cloud/settings.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <QCoroTask>

#include <optional>

class QNetworkAccessManager;

namespace lyra {

class AuthClient;
struct HttpAnswer;

// One stored document. A field absent from the document is absent from
// `fields`, so fields.value(key) reads it as a null QVariant.
struct FirestoreDocument {
    QString id;
    QString name; // projects/P/databases/(default)/documents/COLLECTION/ID
    QVariantMap fields;
    QString createTime;
    QString updateTime; // RFC 3339 with microseconds, exactly as the service wrote it
};

// A write's condition on the stored document. The service allows one of the
// two; when updateTime is set, exists is not sent (a matching version implies it).
struct FirestorePrecondition {
    std::optional<bool> exists;
    QString updateTime;
};

class FirestoreClient {
public:
    static constexpr int listPageSize = 1024;

    FirestoreClient(const Settings &settings, AuthClient *auth, QNetworkAccessManager *nam);

    QCoro::Task<FirestoreDocument> getDocument(QString collection, QString id);
    // One request: at most listPageSize documents, in the order of their names.
    QCoro::Task<QList<FirestoreDocument>> listCollection(QString collection);
    // Replaces the whole document, creating it when absent. Returns the new update time.
    QCoro::Task<QString> setDocument(QString collection, QString id, QVariantMap fields);
    // Changes only the named top-level fields. Returns the new update time.
    QCoro::Task<QString> updateDocument(QString collection, QString id, QVariantMap fields,
                                        FirestorePrecondition precondition = {});

    void setRequestTimeoutMs(int ms) { m_timeoutMs = ms; }

private:
    QString documentsRoot() const;   // projects/P/databases/(default)/documents
    QString documentName(const QString &collection, const QString &id) const;
    QByteArray documentsUrl() const; // encoded URL of documentsRoot()
    QCoro::Task<HttpAnswer> send(QByteArray encodedUrl, QByteArray verb, QByteArray body);

    Settings m_settings;
    AuthClient *m_auth;
    QNetworkAccessManager *m_nam;
    int m_timeoutMs;
};

} // namespace lyra
