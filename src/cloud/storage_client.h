#pragma once
// The object storage client (REST v0): multipart upload, existence check and
// the public download address of an object in the project's bucket.
//
// Invoice filing uses one default instance that lives for one upload:
// initialise() creates it and fails while it is still held; release() frees it.
// Uploads carry the signed-in user's token ("Authorization: Firebase ..."),
// so the bucket never needs to be writable by anyone.
//
// Failures: StorageError with the HTTP status, NetworkError / TimeoutError,
// NotSignedIn. The client must outlive the tasks it returns.

#include "cloud/settings.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QCoroTask>

class QNetworkAccessManager;

namespace lyra {

class AuthClient;

// What the service tells about a stored object.
struct StorageObject {
    QString name;
    QString bucket;
    QString contentType;
    qint64 size = 0;
    QStringList downloadTokens;
};

class StorageClient {
public:
    StorageClient(const Settings &settings, AuthClient *auth, QNetworkAccessManager *nam);

    // The single default instance. initialise() throws StorageError while one
    // is held; release() frees it (and does nothing when there is none).
    static StorageClient &initialise(const Settings &settings, AuthClient *auth, QNetworkAccessManager *nam);
    static StorageClient *defaultInstance();
    static void release();

    // Stores bytes at path; completes when they are stored.
    QCoro::Task<StorageObject> putData(QString path, QByteArray bytes, QString contentType);
    // True when an object is stored at path (metadata answers), false on 404.
    QCoro::Task<bool> exists(QString path);
    // storageUrl/b/<enc bucket>/o/<enc path>?alt=media&token=<first download token>
    QCoro::Task<QString> getDownloadUrl(QString path);

    // JavaScript's encodeURIComponent over UTF-8: "/" -> %2F, " " -> %20,
    // A-Z a-z 0-9 - _ . ! ~ * ' ( ) kept.
    static QString encodeUriComponent(const QString &text);

    void setRequestTimeoutMs(int ms) { m_timeoutMs = ms; }

private:
    QByteArray objectUrl(const QString &path) const;
    QCoro::Task<StorageObject> metadata(QString path);

    Settings m_settings;
    AuthClient *m_auth;
    QNetworkAccessManager *m_nam;
    int m_timeoutMs;
    // Download tokens of the objects this client uploaded, by path.
    QHash<QString, QStringList> m_tokens;
};

} // namespace lyra
