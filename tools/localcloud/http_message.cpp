/*
 * Decodes raw URL pieces into the request's path segments and query pairs, offers lookups over
 * those and over headers, and builds responses. Splitting is done on the still-encoded bytes and
 * decoding afterwards, so an escaped separator such as %2F or %26 stays inside its piece.
 */
#include "http_message.h"

#include <QJsonDocument>
#include <QUrl>

namespace lyra::localcloud {

namespace {
QString decodeComponent(QByteArray text, bool plusIsSpace)
{
    // Plus becomes a space before percent-decoding, so "a+b%2B" reads "a b+" and an escaped plus
    // survives.
    if (plusIsSpace)
        text.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}
} // namespace

std::optional<QString> HttpRequest::queryValue(const QString &key) const
{
    // Returns the first match, so for "a=1&a=2" the value is "1", while queryValues gives both.
    for (const auto &pair : query) {
        if (pair.first == key)
            return pair.second;
    }
    return std::nullopt;
}

QStringList HttpRequest::queryValues(const QString &key) const
{
    QStringList values;
    for (const auto &pair : query) {
        if (pair.first == key)
            values.append(pair.second);
    }
    return values;
}

bool HttpRequest::hasQuery(const QString &key) const
{
    return queryValue(key).has_value();
}

QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return pair.second;
    }
    return {};
}

HttpResponse HttpResponse::json(int status, const QJsonObject &object)
{
    return bytes(status, "application/json; charset=UTF-8",
                 QJsonDocument(object).toJson(QJsonDocument::Compact));
}

HttpResponse HttpResponse::bytes(int status, const QByteArray &contentType, const QByteArray &body)
{
    HttpResponse response;
    response.status = status;
    response.contentType = contentType;
    response.body = body;
    return response;
}

QList<QPair<QString, QString>> parseQuery(const QByteArray &encoded)
{
    QList<QPair<QString, QString>> pairs;
    for (const QByteArray &part : encoded.split('&')) {
        if (part.isEmpty())
            continue;
        const qsizetype eq = part.indexOf('=');
        // A bare key such as "flag" gets an empty value, so hasQuery still finds it; empty parts
        // from "&&" are skipped above.
        if (eq < 0)
            pairs.append({decodeComponent(part, true), QString()});
        else
            pairs.append({decodeComponent(part.left(eq), true), decodeComponent(part.mid(eq + 1), true)});
    }
    return pairs;
}

QStringList parsePath(const QByteArray &encoded)
{
    QStringList segments;
    for (const QByteArray &part : encoded.split('/')) {
        if (!part.isEmpty())
            segments.append(decodeComponent(part, false));
    }
    return segments;
}

} // namespace lyra::localcloud
