#pragma once
// The local cloud's data folder: one SQLite database (accounts, sessions,
// reset codes, documents, object metadata, settings) and a folder of object
// bytes named by random ids, never by object names.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace lyra::localcloud {

struct Account {
    QString uid;
    QString email;
    QByteArray passwordHash;
    qint64 createdMs = 0;
    qint64 lastLoginMs = 0;
    qint64 passwordUpdatedMs = 0;
};

struct OobCode {
    QString code;
    QString email;
    QString requestType;
};

struct StoredDocument {
    QString collection;
    QString id;
    QJsonObject fields;  // typed values, as on the wire
    qint64 createUs = 0;
    qint64 updateUs = 0;
};

struct StoredObject {
    QString bucket;
    QString name;
    QString contentType;
    qint64 size = 0;
    QByteArray md5;     // base64
    QByteArray crc32c;  // base64
    qint64 generation = 0;
    qint64 createdUs = 0;
    qint64 updatedUs = 0;
    QString tokens;     // comma-separated download tokens
    QString blobId;
};

class CloudStore {
public:
    CloudStore();
    ~CloudStore();
    CloudStore(const CloudStore &) = delete;
    CloudStore &operator=(const CloudStore &) = delete;

    bool open(const QString &dataDir, QString *error);
    QString dataDir() const { return m_dataDir; }

    std::optional<QByteArray> meta(const QString &key);
    bool setMeta(const QString &key, const QByteArray &value);
    // The folder's token-signing secret, made on first use.
    QByteArray signingSecret();

    std::optional<Account> accountByEmail(const QString &email);
    std::optional<Account> accountByUid(const QString &uid);
    bool insertAccount(const Account &account);
    bool setPassword(const QString &uid, const QByteArray &hash, qint64 whenMs);
    bool touchLogin(const QString &uid, qint64 whenMs);

    bool addRefreshToken(const QByteArray &tokenHash, const QString &uid);
    std::optional<QString> refreshTokenOwner(const QByteArray &tokenHash);
    bool dropRefreshTokens(const QString &uid);

    bool addOobCode(const OobCode &code);
    std::optional<OobCode> oobCode(const QString &code);
    bool dropOobCode(const QString &code);
    QList<OobCode> oobCodes();

    std::optional<StoredDocument> document(const QString &collection, const QString &id);
    // Documents of a collection ordered by id, those after `afterId`, at most `limit` (<0: all).
    QList<StoredDocument> documents(const QString &collection, const QString &afterId, int limit);
    bool putDocument(const StoredDocument &document);
    bool deleteDocument(const QString &collection, const QString &id);

    std::optional<StoredObject> object(const QString &bucket, const QString &name);
    bool putObject(StoredObject &object, const QByteArray &bytes);
    std::optional<QByteArray> objectBytes(const StoredObject &object);

    bool begin();
    bool commit();
    void rollback();

    // A time in microseconds later than every one handed out before and than `after`.
    qint64 nextTimestampUs(qint64 after = 0);

private:
    bool exec(const QString &sql);

    QString m_connection;
    QString m_dataDir;
    qint64 m_lastTimestampUs = 0;
};

} // namespace lyra::localcloud
