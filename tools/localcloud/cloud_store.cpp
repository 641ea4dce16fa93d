/*
 * Keeps the local cloud's state in one SQLite database inside a data folder, plus a blobs
 * subfolder that holds object bytes. open() must run before any other call: it creates the
 * folders, opens a Qt SQL connection under a name unique to this instance, and creates any missing
 * tables. Every other method fetches that connection by name and runs one statement, and row
 * readers depend on the column order of their SELECT lists. begin(), commit() and rollback() let
 * callers group several writes, and nextTimestampUs() hands out rising times held in memory.
 */
#include "cloud_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <atomic>
#include <chrono>

namespace lyra::localcloud {

namespace {
// Numbers the connection names, so several CloudStore instances register distinct Qt connections.
std::atomic<int> g_connectionCounter{0};

QByteArray randomBytes(int size)
{
    // Every byte is overwritten below, so the buffer need not be zeroed.
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return bytes;
}

// Reads columns by position, so the SELECT lists in accountByEmail and accountByUid must keep the
// order uid, email, password_hash, created_ms, last_login_ms, password_updated_ms.
Account readAccount(const QSqlQuery &q)
{
    Account a;
    a.uid = q.value(0).toString();
    a.email = q.value(1).toString();
    a.passwordHash = q.value(2).toByteArray();
    a.createdMs = q.value(3).toLongLong();
    a.lastLoginMs = q.value(4).toLongLong();
    a.passwordUpdatedMs = q.value(5).toLongLong();
    return a;
}

StoredDocument readDocument(const QSqlQuery &q)
{
    StoredDocument d;
    d.collection = q.value(0).toString();
    d.id = q.value(1).toString();
    // putDocument stores fields as compact JSON text, and this parses that text back into an
    // object.
    d.fields = QJsonDocument::fromJson(q.value(2).toByteArray()).object();
    d.createUs = q.value(3).toLongLong();
    d.updateUs = q.value(4).toLongLong();
    return d;
}
} // namespace

// Gives instances names such as "localcloud-0" and "localcloud-1", in construction order.
CloudStore::CloudStore()
    : m_connection(QStringLiteral("localcloud-%1").arg(g_connectionCounter.fetch_add(1)))
{
}

CloudStore::~CloudStore()
{
    {
        // Passing false looks the connection up without opening it, so a store that never opened
        // skips the close.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

bool CloudStore::exec(const QString &sql)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    return q.exec(sql);
}

bool CloudStore::open(const QString &dataDir, QString *error)
{
    m_dataDir = QDir(dataDir).absolutePath();
    // mkpath creates the data folder and its blobs folder in one step. `error` must point to a
    // string, because it is written without a null check.
    if (!QDir().mkpath(m_dataDir + "/blobs")) {
        *error = QStringLiteral("cannot create the data folder %1").arg(m_dataDir);
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", m_connection);
    db.setDatabaseName(m_dataDir + "/localcloud.sqlite");
    // Waits up to 5000 ms for a lock held by another connection before a statement fails as busy.
    db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=5000");
    if (!db.open()) {
        *error = db.lastError().text();
        return false;
    }
    // Every CREATE uses IF NOT EXISTS, so open() works on a new folder and on one already in use.
    const char *schema[] = {
        "PRAGMA journal_mode=WAL",
        "PRAGMA synchronous=NORMAL",
        "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value BLOB)",
        "CREATE TABLE IF NOT EXISTS accounts (uid TEXT PRIMARY KEY, email TEXT UNIQUE NOT NULL,"
        " password_hash BLOB NOT NULL, created_ms INTEGER, last_login_ms INTEGER, password_updated_ms INTEGER)",
        "CREATE TABLE IF NOT EXISTS refresh_tokens (token_hash BLOB PRIMARY KEY, uid TEXT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS oob_codes (code TEXT PRIMARY KEY, email TEXT, request_type TEXT, seq INTEGER)",
        "CREATE TABLE IF NOT EXISTS documents (collection TEXT NOT NULL, id TEXT NOT NULL, fields BLOB NOT NULL,"
        " create_us INTEGER NOT NULL, update_us INTEGER NOT NULL, PRIMARY KEY (collection, id))",
        "CREATE TABLE IF NOT EXISTS objects (bucket TEXT NOT NULL, name TEXT NOT NULL, content_type TEXT,"
        " size INTEGER, md5 BLOB, crc32c BLOB, generation INTEGER, created_us INTEGER, updated_us INTEGER,"
        " tokens TEXT, blob_id TEXT, PRIMARY KEY (bucket, name))",
    };
    // Stops at the first failing statement and reports its SQLite error text.
    for (const char *sql : schema) {
        if (!exec(QString::fromLatin1(sql))) {
            *error = QSqlDatabase::database(m_connection).lastError().text();
            return false;
        }
    }
    return true;
}

std::optional<QByteArray> CloudStore::meta(const QString &key)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare("SELECT value FROM meta WHERE key = ?");
    q.addBindValue(key);
    if (q.exec() && q.next())
        return q.value(0).toByteArray();
    return std::nullopt;
}

bool CloudStore::setMeta(const QString &key, const QByteArray &value)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare("INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)");
    q.addBindValue(key);
    q.addBindValue(value);
    return q.exec();
}

QByteArray CloudStore::signingSecret()
{
    // A stored secret is reused only if it has at least 32 bytes. A missing or shorter one is
    // replaced by 32 new random bytes, so once saved, the same secret comes back after a restart.
    if (auto secret = meta("signing_secret"); secret && secret->size() >= 32)
        return *secret;
    const QByteArray secret = randomBytes(32);
    setMeta("signing_secret", secret);
    return secret;
}

std::optional<Account> CloudStore::accountByEmail(const QString &email)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    // Matches e-mails exactly; AccountsApi lower-cases them before calling.
    q.prepare("SELECT uid, email, password_hash, created_ms, last_login_ms, password_updated_ms"
              " FROM accounts WHERE email = ?");
    q.addBindValue(email);
    if (q.exec() && q.next())
        return readAccount(q);
    return std::nullopt;
}

std::optional<Account> CloudStore::accountByUid(const QString &uid)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare("SELECT uid, email, password_hash, created_ms, last_login_ms, password_updated_ms"
              " FROM accounts WHERE uid = ?");
    q.addBindValue(uid);
    if (q.exec() && q.next())
        return readAccount(q);
    return std::nullopt;
}

bool CloudStore::insertAccount(const Account &a)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    // uid is the primary key and email is UNIQUE, so a duplicate of either makes exec fail and
    // this return false.
    q.prepare("INSERT INTO accounts (uid, email, password_hash, created_ms, last_login_ms, password_updated_ms)"
              " VALUES (?, ?, ?, ?, ?, ?)");
    q.addBindValue(a.uid);
    q.addBindValue(a.email);
    q.addBindValue(a.passwordHash);
    q.addBindValue(a.createdMs);
    q.addBindValue(a.lastLoginMs);
    q.addBindValue(a.passwordUpdatedMs);
    return q.exec();
}

bool CloudStore::setPassword(const QString &uid, const QByteArray &hash, qint64 whenMs)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare("UPDATE accounts SET password_hash = ?, password_updated_ms = ? WHERE uid = ?");
    q.addBindValue(hash);
    q.addBindValue(whenMs);
    q.addBindValue(uid);
    return q.exec();
}

bool CloudStore::touchLogin(const QString &uid, qint64 whenMs)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare("UPDATE accounts SET last_login_ms = ? WHERE uid = ?");
    q.addBindValue(whenMs);
    q.addBindValue(uid);
    return q.exec();
}

bool CloudStore::addRefreshToken(const QByteArray &tokenHash, const QString &uid)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    // REPLACE keeps one row per token hash; giving the same hash again only changes its owner.
    q.prepare("INSERT OR REPLACE INTO refresh_tokens (token_hash, uid) VALUES (?, ?)");
    q.addBindValue(tokenHash);
    q.addBindValue(uid);
    return q.exec();
}

std::optional<QString> CloudStore::refreshTokenOwner(const QByteArray &tokenHash)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare("SELECT uid FROM refresh_tokens WHERE token_hash = ?");
    q.addBindValue(tokenHash);
    if (q.exec() && q.next())
        return q.value(0).toString();
    return std::nullopt;
}

bool CloudStore::dropRefreshTokens(const QString &uid)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    // Removes every session of the account in one statement. Deleting zero rows still counts as
    // success.
    q.prepare("DELETE FROM refresh_tokens WHERE uid = ?");
    q.addBindValue(uid);
    return q.exec();
}

bool CloudStore::addOobCode(const OobCode &code)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    // seq is one more than the largest so far and starts at 1 on an empty table: with codes at 1
    // and 2, the next gets 3. The code is the primary key, so a repeated code fails the insert.
    q.prepare("INSERT INTO oob_codes (code, email, request_type, seq)"
              " VALUES (?, ?, ?, (SELECT COALESCE(MAX(seq), 0) + 1 FROM oob_codes))");
    q.addBindValue(code.code);
    q.addBindValue(code.email);
    q.addBindValue(code.requestType);
    return q.exec();
}

std::optional<OobCode> CloudStore::oobCode(const QString &code)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare("SELECT code, email, request_type FROM oob_codes WHERE code = ?");
    q.addBindValue(code);
    if (q.exec() && q.next())
        return OobCode{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
    return std::nullopt;
}

bool CloudStore::dropOobCode(const QString &code)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare("DELETE FROM oob_codes WHERE code = ?");
    q.addBindValue(code);
    return q.exec();
}

QList<OobCode> CloudStore::oobCodes()
{
    QList<OobCode> codes;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    // Ordered by seq, so codes come out in the order they were added.
    if (q.exec("SELECT code, email, request_type FROM oob_codes ORDER BY seq")) {
        while (q.next())
            codes.append(OobCode{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    }
    return codes;
}

std::optional<StoredDocument> CloudStore::document(const QString &collection, const QString &id)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare("SELECT collection, id, fields, create_us, update_us FROM documents WHERE collection = ? AND id = ?");
    q.addBindValue(collection);
    q.addBindValue(id);
    if (q.exec() && q.next())
        return readDocument(q);
    return std::nullopt;
}

QList<StoredDocument> CloudStore::documents(const QString &collection, const QString &afterId, int limit)
{
    QList<StoredDocument> result;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    // SQLite treats LIMIT -1 as no limit, which is how a negative limit returns every row.
    // Ordering by id with id > afterId lets a caller page by passing the last id it received.
    q.prepare("SELECT collection, id, fields, create_us, update_us FROM documents"
              " WHERE collection = ? AND id > ? ORDER BY id LIMIT ?");
    q.addBindValue(collection);
    q.addBindValue(afterId.isNull() ? QStringLiteral("") : afterId);  // a null text compares as NULL
    q.addBindValue(limit);
    if (q.exec()) {
        while (q.next())
            result.append(readDocument(q));
    }
    return result;
}

bool CloudStore::putDocument(const StoredDocument &d)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    // REPLACE overwrites the whole row, so the caller must supply createUs and updateUs every
    // time.
    q.prepare("INSERT OR REPLACE INTO documents (collection, id, fields, create_us, update_us) VALUES (?, ?, ?, ?, ?)");
    q.addBindValue(d.collection);
    q.addBindValue(d.id);
    q.addBindValue(QJsonDocument(d.fields).toJson(QJsonDocument::Compact));
    q.addBindValue(d.createUs);
    q.addBindValue(d.updateUs);
    return q.exec();
}

bool CloudStore::deleteDocument(const QString &collection, const QString &id)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare("DELETE FROM documents WHERE collection = ? AND id = ?");
    q.addBindValue(collection);
    q.addBindValue(id);
    return q.exec();
}

std::optional<StoredObject> CloudStore::object(const QString &bucket, const QString &name)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare("SELECT bucket, name, content_type, size, md5, crc32c, generation, created_us, updated_us,"
              " tokens, blob_id FROM objects WHERE bucket = ? AND name = ?");
    q.addBindValue(bucket);
    q.addBindValue(name);
    if (!q.exec() || !q.next())
        return std::nullopt;
    StoredObject o;
    o.bucket = q.value(0).toString();
    o.name = q.value(1).toString();
    o.contentType = q.value(2).toString();
    o.size = q.value(3).toLongLong();
    o.md5 = q.value(4).toByteArray();
    o.crc32c = q.value(5).toByteArray();
    o.generation = q.value(6).toLongLong();
    o.createdUs = q.value(7).toLongLong();
    o.updatedUs = q.value(8).toLongLong();
    o.tokens = q.value(9).toString();
    o.blobId = q.value(10).toString();
    return o;
}

// Writes the bytes to a new file named by a fresh UUID and records that id in `o`, which is why
// `o` is not const. QSaveFile replaces the file only at commit(), so a failed write leaves no
// partial blob. If the row cannot be stored, the new file is removed.
bool CloudStore::putObject(StoredObject &o, const QByteArray &bytes)
{
    o.blobId = QUuid::createUuid().toString(QUuid::Id128);
    QSaveFile file(m_dataDir + "/blobs/" + o.blobId);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return false;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare("INSERT OR REPLACE INTO objects (bucket, name, content_type, size, md5, crc32c, generation,"
              " created_us, updated_us, tokens, blob_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const QVariant &v : {QVariant(o.bucket), QVariant(o.name), QVariant(o.contentType), QVariant(o.size),
                              QVariant(o.md5), QVariant(o.crc32c), QVariant(o.generation),
                              QVariant(o.createdUs), QVariant(o.updatedUs), QVariant(o.tokens),
                              QVariant(o.blobId)})
        q.addBindValue(v);
    if (!q.exec()) {
        QFile::remove(m_dataDir + "/blobs/" + o.blobId);
        return false;
    }
    return true;
}

std::optional<QByteArray> CloudStore::objectBytes(const StoredObject &o)
{
    // Reads the whole blob into memory; a missing or unreadable file gives no value.
    QFile file(m_dataDir + "/blobs/" + o.blobId);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Transactions apply to this store's connection, so puts and deletes issued between begin() and
// commit() take effect together, or not at all after rollback().
bool CloudStore::begin()
{
    return QSqlDatabase::database(m_connection).transaction();
}

bool CloudStore::commit()
{
    return QSqlDatabase::database(m_connection).commit();
}

void CloudStore::rollback()
{
    QSqlDatabase::database(m_connection).rollback();
}

// Returns the largest of the wall clock, one more than the last value and one more than `after`:
// with now 1000, last 1000 and after 500, it returns 1001. Times rise strictly for this instance
// even if the clock stalls or steps back, but the last value is not stored in the database.
qint64 CloudStore::nextTimestampUs(qint64 after)
{
    const qint64 now = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::system_clock::now().time_since_epoch()).count();
    m_lastTimestampUs = std::max({now, m_lastTimestampUs + 1, after + 1});
    return m_lastTimestampUs;
}

} // namespace lyra::localcloud
