#pragma once
// One request as the handlers see it (path segments and query values decoded
// once, from the fully encoded URL) and one response to write back.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace lyra::localcloud {

struct HttpRequest {
    QByteArray method;                          // "GET", "POST", ...
    QStringList segments;                       // decoded path segments, empty ones dropped
    QList<QPair<QString, QString>> query;       // decoded, in order
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // First value of a query parameter, if present.
    std::optional<QString> queryValue(const QString &key) const;
    QStringList queryValues(const QString &key) const;
    bool hasQuery(const QString &key) const;
    // Header value by case-insensitive name; empty when absent.
    QByteArray header(const QByteArray &name) const;
};

struct HttpResponse {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    static HttpResponse json(int status, const QJsonObject &object);
    static HttpResponse bytes(int status, const QByteArray &contentType, const QByteArray &body);
};

// Splits "a=1&b=%2F" into decoded pairs; "+" reads as a space (form rules).
QList<QPair<QString, QString>> parseQuery(const QByteArray &encoded);
// Splits "/x/y%2Fz" into {"x", "y/z"}.
QStringList parsePath(const QByteArray &encoded);

} // namespace lyra::localcloud
