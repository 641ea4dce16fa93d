/*
 * Uploads objects to, and reads metadata from, one bucket of the storage service, with an optional
 * process-wide default client kept in a static slot that initialise fills once and release
 * empties. Each request first awaits an ID token from AuthClient, sends it as a Firebase
 * authorisation header through exchange, and turns any non-2xx status into StorageError via
 * throwRefusal. objectOf parses answers into StorageObject. putData records the returned download
 * tokens in m_tokens, which getDownloadUrl consults before asking the service for metadata.
 */
#include "cloud/storage_client.h"

#include "cloud/auth_client.h"
#include "cloud/cloud_errors.h"
#include "cloud/http_exchange.h"
#include "core/utilities/debug_log.h"

#include <QJsonDocument>
#include <QNetworkRequest>
#include <QRandomGenerator>

#include <memory>

namespace lyra {

namespace {

std::unique_ptr<StorageClient> &defaultSlot()
{
    // A function-local static, built on first use and destroyed at program exit unless release
    // empties it first.
    static std::unique_ptr<StorageClient> slot;
    return slot;
}

[[noreturn]] void throwRefusal(int status)
{
    QString reason;
    // Statuses other than the four listed share one reason; every message ends with the status, as
    // in "permission denied (HTTP 403)".
    switch (status) {
    case 401:
        reason = QStringLiteral("not signed in");
        break;
    case 402:
        reason = QStringLiteral("quota exceeded");
        break;
    case 403:
        reason = QStringLiteral("permission denied");
        break;
    case 404:
        reason = QStringLiteral("object not found");
        break;
    default:
        reason = QStringLiteral("request refused");
    }
    throw StorageError(status, reason + QStringLiteral(" (HTTP %1)").arg(status));
}

StorageObject objectOf(const HttpAnswer &answer)
{
    QJsonParseError error{};
    const QJsonObject json = QJsonDocument::fromJson(answer.body, &error).object();
    // An unparsable or empty body counts as a service fault, not a refusal, so it raises
    // ServiceError rather than StorageError.
    if (error.error != QJsonParseError::NoError || json.isEmpty())
        throw ServiceError(QStringLiteral("the storage service answered with no metadata"));
    StorageObject object;
    object.name = json.value(QLatin1String("name")).toString();
    object.bucket = json.value(QLatin1String("bucket")).toString();
    object.contentType = json.value(QLatin1String("contentType")).toString();
    // The service sends size as a decimal string; a missing or non-numeric one reads as 0.
    object.size = json.value(QLatin1String("size")).toString().toLongLong();
    // Download tokens arrive as one comma-separated text; entries are trimmed and blanks dropped,
    // so "a, b," gives a and b.
    for (const QString &token : json.value(QLatin1String("downloadTokens")).toString().split(QLatin1Char(',')))
        if (!token.trimmed().isEmpty())
            object.downloadTokens.append(token.trimmed());
    return object;
}

} // namespace

StorageClient::StorageClient(const Settings &settings, AuthClient *auth, QNetworkAccessManager *nam)
    : m_settings(settings)
    , m_auth(auth)
    , m_nam(nam)
    , m_timeoutMs(defaultRequestTimeoutMs)
{
}

StorageClient &StorageClient::initialise(const Settings &settings, AuthClient *auth, QNetworkAccessManager *nam)
{
    auto &slot = defaultSlot();
    // A second initialise without release is refused with status 0 and leaves the first client in
    // place.
    if (slot)
        throw StorageError(0, QStringLiteral("the default storage client is already initialised"));
    slot = std::make_unique<StorageClient>(settings, auth, nam);
    return *slot;
}

StorageClient *StorageClient::defaultInstance()
{
    return defaultSlot().get();
}

void StorageClient::release()
{
    defaultSlot().reset();
}

QString StorageClient::encodeUriComponent(const QString &text)
{
    // Only unreserved characters and !~*'() stay literal; "/" is encoded too, so "orders/a b.pdf"
    // becomes "orders%2Fa%20b.pdf", a single path segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!~*'()")));
}

QByteArray StorageClient::objectUrl(const QString &path) const
{
    QByteArray base = m_settings.storageUrl.toEncoded();
    // Trailing slashes are dropped so the root joins with "/b/" without a double slash.
    while (base.endsWith('/'))
        base.chop(1);
    return base + "/b/" + encodeUriComponent(m_settings.storageBucket).toLatin1() + "/o/"
           + encodeUriComponent(path).toLatin1();
}

QCoro::Task<StorageObject> StorageClient::putData(QString path, QByteArray bytes, QString contentType)
{
    const QString token = co_await m_auth->idToken();

    // A boundary that cannot occur inside the parts.
    const QJsonObject meta{{QStringLiteral("name"), path}, {QStringLiteral("contentType"), contentType}};
    const QByteArray metaJson = QJsonDocument(meta).toJson(QJsonDocument::Compact);
    QByteArray boundary;
    do {
        boundary = QByteArray::number(QRandomGenerator::global()->generate64(), 16)
                   + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    } while (bytes.contains(boundary) || metaJson.contains(boundary));

    // Body layout: the JSON metadata part, then the data part with its own content type, then the
    // closing delimiter with two trailing dashes.
    QByteArray body;
    body.reserve(bytes.size() + metaJson.size() + 256);
    body += "--" + boundary + "\r\nContent-Type: application/json; charset=utf-8\r\n\r\n" + metaJson + "\r\n";
    body += "--" + boundary + "\r\nContent-Type: " + contentType.toUtf8() + "\r\n\r\n";
    body += bytes;
    body += "\r\n--" + boundary + "--\r\n";

    QByteArray base = m_settings.storageUrl.toEncoded();
    while (base.endsWith('/'))
        base.chop(1);
    const QByteArray url = base + "/b/" + encodeUriComponent(m_settings.storageBucket).toLatin1()
                           + "/o?name=" + encodeUriComponent(path).toLatin1();
    QNetworkRequest request(QUrl::fromEncoded(url, QUrl::StrictMode));
    request.setRawHeader("Authorization", "Firebase " + token.toUtf8());
    request.setRawHeader("X-Goog-Upload-Protocol", "multipart");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("multipart/related; boundary=" + boundary));
    const HttpAnswer answer = co_await exchange(m_nam, request, QByteArrayLiteral("POST"), body, m_timeoutMs);
    if (!answer.ok()) {
        qCDebug(lcCloud) << "upload refused with HTTP" << answer.status;
        throwRefusal(answer.status);
    }
    StorageObject object = objectOf(answer);
    // Replaces any tokens cached for this path by an earlier upload.
    m_tokens.insert(path, object.downloadTokens);
    co_return object;
}

QCoro::Task<StorageObject> StorageClient::metadata(QString path)
{
    const QString token = co_await m_auth->idToken();
    QNetworkRequest request(QUrl::fromEncoded(objectUrl(path), QUrl::StrictMode));
    request.setRawHeader("Authorization", "Firebase " + token.toUtf8());
    const HttpAnswer answer = co_await exchange(m_nam, request, QByteArrayLiteral("GET"), {}, m_timeoutMs);
    if (!answer.ok())
        throwRefusal(answer.status);
    co_return objectOf(answer);
}

QCoro::Task<bool> StorageClient::exists(QString path)
{
    try {
        co_await metadata(path);
    } catch (const StorageError &e) {
        // Only a 404 means absent; other refusals, network failures and timeouts propagate to the
        // caller.
        if (e.httpStatus() == 404)
            co_return false;
        throw;
    }
    co_return true;
}

QCoro::Task<QString> StorageClient::getDownloadUrl(QString path)
{
    QStringList tokens = m_tokens.value(path);
    if (tokens.isEmpty())
        tokens = (co_await metadata(path)).downloadTokens;
    if (tokens.isEmpty())
        throw StorageError(0, QStringLiteral("the object has no download token"));
    // The first token is used; alt=media asks for the object's content rather than its metadata.
    co_return QString::fromLatin1(objectUrl(path)) + QStringLiteral("?alt=media&token=")
        + encodeUriComponent(tokens.first());
}

} // namespace lyra
