#pragma once
// Object storage under /v0/b/{bucket}/o: uploads (multipart or raw body),
// metadata and downloads through a download token.

#include "access_rules.h"
#include "cloud_store.h"
#include "http_message.h"
#include "server_options.h"

namespace lyra::localcloud {

class StorageApi {
public:
    StorageApi(CloudStore &store, const ServerOptions &options);

    HttpResponse handle(const HttpRequest &request, const AuthContext &auth);

    // Castagnoli CRC-32, as the object metadata reports it.
    static quint32 crc32c(const QByteArray &bytes);

private:
    HttpResponse upload(const HttpRequest &request, const AuthContext &auth);
    HttpResponse read(const HttpRequest &request, const QString &name, const AuthContext &auth);
    QJsonObject metadataJson(const StoredObject &object) const;

    CloudStore &m_store;
    const ServerOptions &m_options;
};

} // namespace lyra::localcloud
