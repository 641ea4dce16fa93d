/*
 * Wraps the document database's REST API. Every request goes through send, which fetches an ID
 * token from AuthClient, sends the call with a bearer header and turns any non-OK answer into
 * FirestoreError or DocumentNotFound. URLs are built as percent-encoded bytes under documentsUrl,
 * after each collection and document id has been checked as a single path segment. Answers are
 * parsed by jsonBody and documentOf, with field values decoded by firestore::decodeFields, while
 * writes encode theirs with encodeFields. updateDocument uses a commit request when an updateTime
 * precondition is given, and otherwise a PATCH with an update mask and an optional exists
 * precondition.
 */
#include "cloud/firestore_client.h"

#include "cloud/auth_client.h"
#include "cloud/cloud_errors.h"
#include "cloud/firestore_value.h"
#include "cloud/http_exchange.h"
#include "core/utilities/debug_log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QRegularExpression>

namespace lyra {

namespace {

QByteArray enc(const QString &text)
{
    return QUrl::toPercentEncoding(text);
}

// A collection or document id is one path segment: anything that could move
// the request elsewhere is refused before it is sent.
void checkSegment(const QString &segment, const char *what)
{
    // Example: "a/b" or ".." would change the resolved path, so the call fails before any token is
    // fetched or request sent. HTTP status 0 marks that no call was made.
    if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..")
        || segment.contains(QLatin1Char('/')))
        throw FirestoreError(0, QStringLiteral("INVALID_ARGUMENT"),
                             QStringLiteral("invalid %1 id").arg(QLatin1String(what)));
}

// A top-level field name as a field path: plain names as they are, any other
// quoted in backticks.
QString fieldPath(const QString &name)
{
    // Example: "invoices" stays as it is, while "my-field" becomes `my-field`.
    static const QRegularExpression simple(QStringLiteral("^[A-Za-z_][A-Za-z_0-9]*$"));
    if (simple.match(name).hasMatch())
        return name;
    QString quoted = name;
    // Backslashes are doubled first, so the backslashes added before backticks are not doubled
    // again.
    quoted.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("`"), QLatin1String("\\`"));
    return QLatin1Char('`') + quoted + QLatin1Char('`');
}

FirestoreDocument documentOf(const QJsonObject &json)
{
    FirestoreDocument doc;
    doc.name = json.value(QLatin1String("name")).toString();
    // The id is the last segment of the full resource name, so ".../documents/users/abc" gives
    // "abc".
    doc.id = doc.name.section(QLatin1Char('/'), -1);
    doc.fields = firestore::decodeFields(json.value(QLatin1String("fields")).toObject());
    doc.createTime = json.value(QLatin1String("createTime")).toString();
    doc.updateTime = json.value(QLatin1String("updateTime")).toString();
    return doc;
}

// The service's error.status decides the type. Without one, HTTP 404 still counts as NOT_FOUND,
// and any other status becomes "HTTP_<code>", for example "HTTP_502".
[[noreturn]] void throwRefusal(const HttpAnswer &answer)
{
    const QJsonObject error = answer.json().value(QLatin1String("error")).toObject();
    QString status = error.value(QLatin1String("status")).toString();
    const QString message = error.value(QLatin1String("message")).toString();
    if (status.isEmpty())
        status = answer.status == 404 ? QStringLiteral("NOT_FOUND") : QStringLiteral("HTTP_%1").arg(answer.status);
    if (status == QLatin1String("NOT_FOUND"))
        throw DocumentNotFound(answer.status, message);
    throw FirestoreError(answer.status, status, message);
}

// A body that is not a JSON object, an empty body included, is a ServiceError rather than an empty
// result.
QJsonObject jsonBody(const HttpAnswer &answer)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(answer.body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw ServiceError(QStringLiteral("the database answered with no JSON object"));
    return doc.object();
}

} // namespace

FirestoreClient::FirestoreClient(const Settings &settings, AuthClient *auth, QNetworkAccessManager *nam)
    : m_settings(settings)
    , m_auth(auth)
    , m_nam(nam)
    , m_timeoutMs(defaultRequestTimeoutMs)
{
}

QString FirestoreClient::documentsRoot() const
{
    return QStringLiteral("projects/") + m_settings.projectId + QStringLiteral("/databases/(default)/documents");
}

QString FirestoreClient::documentName(const QString &collection, const QString &id) const
{
    return documentsRoot() + QLatin1Char('/') + collection + QLatin1Char('/') + id;
}

// Built from the encoded base with trailing slashes removed; the project id is percent-encoded,
// while "(default)" is written literally.
QByteArray FirestoreClient::documentsUrl() const
{
    QByteArray base = m_settings.firestoreUrl.toEncoded();
    while (base.endsWith('/'))
        base.chop(1);
    return base + "/projects/" + enc(m_settings.projectId) + "/databases/(default)/documents";
}

QCoro::Task<HttpAnswer> FirestoreClient::send(QByteArray encodedUrl, QByteArray verb, QByteArray body)
{
    // The token is requested on every call, so a token near expiry is renewed here; NotSignedIn
    // escapes before anything is sent.
    const QString token = co_await m_auth->idToken();
    QNetworkRequest request(QUrl::fromEncoded(encodedUrl, QUrl::StrictMode));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    // Content-Type is set only when there is a body, so GET requests carry none.
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const HttpAnswer answer = co_await exchange(m_nam, request, verb, body, m_timeoutMs);
    if (!answer.ok()) {
        qCDebug(lcCloud) << "database refused" << verb << "with HTTP" << answer.status;
        throwRefusal(answer);
    }
    co_return answer;
}

QCoro::Task<FirestoreDocument> FirestoreClient::getDocument(QString collection, QString id)
{
    checkSegment(collection, "collection");
    checkSegment(id, "document");
    const HttpAnswer answer =
        co_await send(documentsUrl() + '/' + enc(collection) + '/' + enc(id), QByteArrayLiteral("GET"), {});
    co_return documentOf(jsonBody(answer));
}

QCoro::Task<QList<FirestoreDocument>> FirestoreClient::listCollection(QString collection)
{
    checkSegment(collection, "collection");
    // Asks for one page of at most listPageSize documents; only the "documents" array of that
    // answer is read, and a missing array gives an empty list.
    const HttpAnswer answer = co_await send(documentsUrl() + '/' + enc(collection) + "?pageSize="
                                                + QByteArray::number(listPageSize),
                                            QByteArrayLiteral("GET"), {});
    QList<FirestoreDocument> documents;
    for (const QJsonValue &item : jsonBody(answer).value(QLatin1String("documents")).toArray())
        documents.append(documentOf(item.toObject()));
    co_return documents;
}

QCoro::Task<QString> FirestoreClient::setDocument(QString collection, QString id, QVariantMap fields)
{
    checkSegment(collection, "collection");
    checkSegment(id, "document");
    // The PATCH carries no updateMask, so the stored document is replaced by exactly these fields;
    // the new updateTime is returned.
    const QJsonObject body{{QStringLiteral("fields"), firestore::encodeFields(fields)}};
    const HttpAnswer answer = co_await send(documentsUrl() + '/' + enc(collection) + '/' + enc(id),
                                            QByteArrayLiteral("PATCH"),
                                            QJsonDocument(body).toJson(QJsonDocument::Compact));
    co_return jsonBody(answer).value(QLatin1String("updateTime")).toString();
}

QCoro::Task<QString> FirestoreClient::updateDocument(QString collection, QString id, QVariantMap fields,
                                                     FirestorePrecondition precondition)
{
    checkSegment(collection, "collection");
    checkSegment(id, "document");
    QStringList paths;
    // Each key becomes a mask path, so only the named top-level fields are written and all other
    // stored fields stay as they are.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        paths.append(fieldPath(it.key()));

    // With an updateTime, the write, its mask and its precondition go together in one ":commit"
    // POST.
    if (!precondition.updateTime.isEmpty()) {
        // The version precondition travels in a commit body: one emulator
        // ignores it in the query form and then refuses every version.
        const QJsonObject write{
            {QStringLiteral("update"),
             QJsonObject{{QStringLiteral("name"), documentName(collection, id)},
                         {QStringLiteral("fields"), firestore::encodeFields(fields)}}},
            {QStringLiteral("updateMask"), QJsonObject{{QStringLiteral("fieldPaths"), QJsonArray::fromStringList(paths)}}},
            {QStringLiteral("currentDocument"), QJsonObject{{QStringLiteral("updateTime"), precondition.updateTime}}}};
        const QJsonObject body{{QStringLiteral("writes"), QJsonArray{write}}};
        const HttpAnswer answer = co_await send(documentsUrl() + ":commit", QByteArrayLiteral("POST"),
                                                QJsonDocument(body).toJson(QJsonDocument::Compact));
        const QJsonObject result = jsonBody(answer);
        const QString updateTime = result.value(QLatin1String("writeResults"))
                                       .toArray()
                                       .at(0)
                                       .toObject()
                                       .value(QLatin1String("updateTime"))
                                       .toString();
        // Returns the updateTime of the first write result, or the commit time when the service
        // left it empty.
        co_return updateTime.isEmpty() ? result.value(QLatin1String("commitTime")).toString() : updateTime;
    }

    QByteArray url = documentsUrl() + '/' + enc(collection) + '/' + enc(id);
    QByteArrayList query;
    for (const QString &path : std::as_const(paths))
        query.append("updateMask.fieldPaths=" + enc(path));
    // When given, exists goes out as currentDocument.exists, so the service checks presence before
    // writing; an empty optional sends no precondition.
    if (precondition.exists)
        query.append(QByteArrayLiteral("currentDocument.exists=") + (*precondition.exists ? "true" : "false"));
    // Without fields and without a precondition, the URL gets no query at all.
    if (!query.isEmpty())
        url += '?' + query.join('&');
    const QJsonObject body{{QStringLiteral("fields"), firestore::encodeFields(fields)}};
    const HttpAnswer answer =
        co_await send(url, QByteArrayLiteral("PATCH"), QJsonDocument(body).toJson(QJsonDocument::Compact));
    co_return jsonBody(answer).value(QLatin1String("updateTime")).toString();
}

} // namespace lyra
