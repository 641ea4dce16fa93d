#pragma once
// The document database under /v1/projects/{p}/databases/(default)/documents:
// get, list, patch (with update mask and preconditions), delete and commit,
// each checked against the access rules.

#include "access_rules.h"
#include "cloud_store.h"
#include "http_message.h"
#include "server_options.h"

namespace lyra::localcloud {

class DocumentsApi {
public:
    DocumentsApi(CloudStore &store, const ServerOptions &options);

    // `auth` comes from the request's bearer token (absent: not signed in).
    HttpResponse handle(const HttpRequest &request, const AuthContext &auth);

    // "2026-12-16T21:13:17.123456Z"
    static QString formatTime(qint64 micros);
    // RFC 3339 with any fraction and offset; microseconds, or nothing on bad text.
    static std::optional<qint64> parseTime(const QString &text);

    // Sets one top-level string field outside the rules (the role is set by operators).
    bool setField(const QString &collection, const QString &id, const QString &key, const QString &value);

private:
    struct Precondition {
        std::optional<bool> exists;
        std::optional<qint64> updateUs;
    };
    struct Write {
        QString collection;
        QString id;
        std::optional<QJsonObject> fields;  // absent: delete
        std::optional<QStringList> mask;
        Precondition precondition;
    };

    HttpResponse get(const QString &collection, const QString &id, const AuthContext &auth);
    HttpResponse list(const HttpRequest &request, const QString &collection, const AuthContext &auth);
    HttpResponse patch(const HttpRequest &request, const QString &collection, const QString &id,
                       const AuthContext &auth);
    HttpResponse remove(const HttpRequest &request, const QString &collection, const QString &id,
                        const AuthContext &auth);
    HttpResponse commit(const HttpRequest &request, const AuthContext &auth);
    // Applies the writes all or none; the results carry the commit time.
    HttpResponse apply(const QList<Write> &writes, const AuthContext &auth, QList<StoredDocument> *written,
                       qint64 *commitUs);

    std::optional<HttpResponse> readPrecondition(const HttpRequest &request, Precondition *precondition) const;
    bool callerIsAdmin(const AuthContext &auth);
    QString documentName(const QString &collection, const QString &id) const;
    QJsonObject documentJson(const StoredDocument &document) const;

    CloudStore &m_store;
    const ServerOptions &m_options;
};

} // namespace lyra::localcloud
