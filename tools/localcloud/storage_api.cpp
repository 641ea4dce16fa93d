/*
 * Serves object storage under /v0/b/BUCKET/o. A POST there stores a new object, either from a
 * multipart body of JSON metadata plus media or from a raw body. A GET on /o/NAME returns its
 * metadata or, with alt=media, its bytes. Writes go through AccessRules and CloudStore, and each
 * stored object gets an MD5, a CRC32C, a generation and one download token. A later read either
 * presents one of the object's tokens or passes the access rules.
 */
#include "storage_api.h"

#include "documents_api.h"
#include "service_errors.h"

#include <QCryptographicHash>
#include <QtEndian>
#include <QJsonDocument>
#include <QUrl>
#include <QUuid>

#include <array>

namespace lyra::localcloud {

namespace {
HttpResponse permissionDenied()
{
    return errors::storage(403, "Permission denied.");
}

HttpResponse objectNotFound()
{
    return errors::storage(404, "Not Found.");
}

// The store keeps microseconds; dividing by 1000 truncates, so 1500 µs shows as .001.
QString storageTime(qint64 micros)
{
    // Storage reports milliseconds.
    return QDateTime::fromMSecsSinceEpoch(micros / 1000, Qt::UTC).toString(Qt::ISODateWithMs);
}

// Finds "boundary=" among the ';'-separated parameters and strips one pair of surrounding quotes,
// so "multipart/related; boundary=\"b1\"" gives b1. Returns empty when there is no boundary, which
// splitMultipart refuses.
QByteArray boundaryOf(const QByteArray &contentType)
{
    for (QByteArray part : contentType.split(';')) {
        part = part.trimmed();
        if (part.startsWith("boundary=")) {
            QByteArray boundary = part.mid(9);
            if (boundary.size() >= 2 && boundary.startsWith('"') && boundary.endsWith('"'))
                boundary = boundary.mid(1, boundary.size() - 2);
            return boundary;
        }
    }
    return {};
}

struct Part {
    QByteArray contentType;
    QByteArray body;
};

// The parts of a multipart/related body; empty when it is malformed.
QList<Part> splitMultipart(const QByteArray &body, const QByteArray &boundary)
{
    QList<Part> parts;
    const QByteArray delimiter = "--" + boundary;
    // Anything before the first delimiter is skipped.
    qsizetype pos = body.indexOf(delimiter);
    if (boundary.isEmpty() || pos < 0)
        return {};
    while (true) {
        pos += delimiter.size();
        // "--" right after a delimiter closes the body, and the parts collected so far are the
        // result.
        if (body.mid(pos, 2) == "--")
            return parts;
        if (body.mid(pos, 2) != "\r\n")
            return {};
        pos += 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", pos);
        if (headersEnd < 0)
            return {};
        Part part;
        // Header lines are split on LF and trimmed, which also drops their CR. Only Content-Type
        // is kept, matched without regard to case.
        for (const QByteArray &line : body.mid(pos, headersEnd - pos).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare("Content-Type", Qt::CaseInsensitive) == 0)
                part.contentType = line.mid(colon + 1).trimmed();
        }
        const qsizetype bodyStart = headersEnd + 4;
        // A part's body ends at the CRLF before the next delimiter, so that CRLF is not part of
        // the data.
        const qsizetype next = body.indexOf("\r\n" + delimiter, bodyStart);
        if (next < 0)
            return {};
        part.body = body.mid(bodyStart, next - bodyStart);
        parts.append(part);
        // Steps over that CRLF so pos sits on the delimiter again for the next round.
        pos = next + 2;
    }
}
} // namespace

StorageApi::StorageApi(CloudStore &store, const ServerOptions &options) : m_store(store), m_options(options)
{
}

quint32 StorageApi::crc32c(const QByteArray &bytes)
{
    // The lookup table is built once, on the first call, and shared by all later calls.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // Starts from all ones and ends with an all-ones XOR, so an empty array gives 0.
    quint32 crc = 0xFFFFFFFFu;
    for (char byte : bytes)
        crc = table[(crc ^ static_cast<quint8>(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

HttpResponse StorageApi::handle(const HttpRequest &request, const AuthContext &auth)
{
    const QStringList &s = request.segments;
    // s[2] is the bucket and s[4], when present, is the whole object name. A name containing '/'
    // only matches as one encoded segment; more than five segments gives a 404.
    if (s.size() < 4 || s[0] != "v0" || s[1] != "b" || s[3] != "o")
        return errors::storage(404, "Not Found.");
    if (s[2] != m_options.bucket)
        return errors::storage(404, QStringLiteral("The bucket %1 does not exist.").arg(s[2]));
    if (s.size() == 4 && request.method == "POST")
        return upload(request, auth);
    if (s.size() == 5 && request.method == "GET")
        return read(request, s[4], auth);
    // Any other method on an object path, PUT and DELETE included, is refused with 403 rather than
    // 404.
    if (s.size() == 5)
        return permissionDenied();  // no update or delete
    return errors::storage(404, "Not Found.");
}

HttpResponse StorageApi::upload(const HttpRequest &request, const AuthContext &auth)
{
    // Resumable uploads are refused whether they are asked for by header or by query.
    if (request.header("X-Goog-Upload-Protocol").compare("resumable", Qt::CaseInsensitive) == 0
        || request.queryValue("uploadType") == QStringLiteral("resumable"))
        return errors::storage(400, "Resumable uploads are not supported here; use a multipart upload.");
    // A name in the query wins over one in the metadata.
    QString name = request.queryValue("name").value_or(QString());
    QString contentType;
    QByteArray bytes;
    const QByteArray requestType = request.header("Content-Type");
    if (requestType.startsWith("multipart/")) {
        const QList<Part> parts = splitMultipart(request.body, boundaryOf(requestType));
        // Exactly two parts are needed: JSON metadata first, then the media. A malformed body
        // gives zero parts and so the same error.
        if (parts.size() != 2)
            return errors::storage(400, "Invalid multipart request.");
        QJsonParseError parseError;
        const QJsonDocument metadata = QJsonDocument::fromJson(parts[0].body, &parseError);
        if (parseError.error != QJsonParseError::NoError || !metadata.isObject())
            return errors::storage(400, "Invalid multipart request: the metadata is not a JSON object.");
        if (name.isEmpty())
            name = metadata.object().value("name").toString();
        // A contentType in the metadata wins; without one, the media part's own Content-Type is
        // used.
        contentType = metadata.object().value("contentType").toString(QString::fromUtf8(parts[1].contentType));
        bytes = parts[1].body;
    } else {
        contentType = QString::fromUtf8(requestType);
        bytes = request.body;
    }
    if (name.isEmpty())
        return errors::storage(400, "Invalid request. The object name is missing.");
    const auto existing = m_store.object(m_options.bucket, name);
    // The rules are told whether the name already exists, so they decide on an overwrite
    // separately from a first write.
    if (!AccessRules::allowObjectCreate(auth, name, contentType, bytes.size(), existing.has_value()))
        return permissionDenied();
    StoredObject object;
    object.bucket = m_options.bucket;
    object.name = name;
    object.contentType = contentType;
    object.size = bytes.size();
    object.md5 = QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toBase64();
    const quint32 crc = crc32c(bytes);
    QByteArray crcBytes(4, Qt::Uninitialized);
    // The checksum is stored as its four bytes in big-endian order, then base64, which gives 8
    // characters.
    qToBigEndian(crc, crcBytes.data());  // reported big-endian, base64
    object.crc32c = crcBytes.toBase64();
    object.createdUs = object.updatedUs = m_store.nextTimestampUs();
    // The generation equals the creation timestamp in microseconds.
    object.generation = object.createdUs;
    // Each upload gets one fresh token. The field holds a comma-separated list, which read splits.
    object.tokens = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!m_store.putObject(object, bytes))
        return errors::storage(500, "The object could not be stored.");
    return HttpResponse::json(200, metadataJson(object));
}

HttpResponse StorageApi::read(const HttpRequest &request, const QString &name, const AuthContext &auth)
{
    const bool media = request.queryValue("alt") == QStringLiteral("media");
    const auto token = request.queryValue("token");
    std::optional<StoredObject> object;
    // With a token, the object is looked up first and the access rules are not consulted. A
    // missing object, an empty token and an unlisted token all get the same 403.
    if (token) {
        // A download token opens its object without signing in; a wrong one opens nothing.
        object = m_store.object(m_options.bucket, name);
        if (!object || token->isEmpty() || !object->tokens.split(',').contains(*token))
            return permissionDenied();
    } else {
        // Without a token the rules run before the lookup, so a refused caller gets 403 whether or
        // not the object exists.
        if (!AccessRules::allowObjectGet(auth, name))
            return permissionDenied();
        object = m_store.object(m_options.bucket, name);
        if (!object)
            return objectNotFound();
    }
    if (!media)
        return HttpResponse::json(200, metadataJson(*object));
    const auto bytes = m_store.objectBytes(*object);
    if (!bytes)
        return errors::storage(500, "The object's bytes are missing.");
    HttpResponse response = HttpResponse::bytes(200, object->contentType.toUtf8(), *bytes);
    // The last path segment names the download: "docs/report 1.pdf" gives
    // filename*=utf-8''report%201.pdf. A name with no '/' is used whole, since lastIndexOf then
    // returns -1.
    const QString baseName = name.mid(name.lastIndexOf('/') + 1);
    response.headers.append({"Content-Disposition",
                             "inline; filename*=utf-8''" + QUrl::toPercentEncoding(baseName, "!~*'()")});
    return response;
}

QJsonObject StorageApi::metadataJson(const StoredObject &object) const
{
    const QString baseName = object.name.mid(object.name.lastIndexOf('/') + 1);
    // Generation and size are sent as JSON strings, and metageneration is always "1". The etag is
    // the base64 MD5 of the stored MD5 text followed by the generation's digits.
    return QJsonObject{
        {"name", object.name},
        {"bucket", object.bucket},
        {"generation", QString::number(object.generation)},
        {"metageneration", "1"},
        {"contentType", object.contentType},
        {"timeCreated", storageTime(object.createdUs)},
        {"updated", storageTime(object.updatedUs)},
        {"storageClass", "STANDARD"},
        {"size", QString::number(object.size)},
        {"md5Hash", QString::fromLatin1(object.md5)},
        {"contentEncoding", "identity"},
        {"contentDisposition", "inline; filename*=utf-8''"
                                   + QString::fromLatin1(QUrl::toPercentEncoding(baseName, "!~*'()"))},
        {"crc32c", QString::fromLatin1(object.crc32c)},
        {"etag", QString::fromLatin1(QCryptographicHash::hash(object.md5 + QByteArray::number(object.generation),
                                                              QCryptographicHash::Md5)
                                         .toBase64())},
        {"downloadTokens", object.tokens},
    };
}

} // namespace lyra::localcloud
