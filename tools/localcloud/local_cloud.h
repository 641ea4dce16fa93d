#pragma once
// The local cloud without its socket: the data folder, the token signer and
// the four services, answering one request at a time. The HTTP server and the
// operator's sub-commands (publish, set-role, seed) both work through it.

#include "accounts_api.h"
#include "cloud_store.h"
#include "documents_api.h"
#include "server_options.h"
#include "storage_api.h"
#include "supplier_api.h"
#include "token_signer.h"

#include <memory>

namespace lyra::localcloud {

class LocalCloud {
public:
    explicit LocalCloud(ServerOptions options);
    ~LocalCloud();

    bool open(QString *error);
    HttpResponse handle(const HttpRequest &request, const QString &baseUrl);

    bool publish(const QByteArray &csv, const QString &date, QString *error);
    // Sets "rool" in the account document of `email`; false when no such account.
    bool setRole(const QString &email, const QString &role, QString *error);
    // Creates the account and its document {"email","rool"} unless they exist.
    bool ensureAccount(const QString &email, const QString &password, const QString &role, QString *error);
    bool hasPriceList();
    // Writes (or, without fields, deletes) a document as an operator, outside the access rules.
    bool writeDocument(const QString &collection, const QString &id, const std::optional<QJsonObject> &fields);

    const ServerOptions &options() const { return m_options; }

private:
    // The caller of a request: signed in, anonymous, or refused (a token that does not hold).
    std::optional<AuthContext> authOf(const QByteArray &authorization, const QByteArray &scheme, bool *expired);

    ServerOptions m_options;
    CloudStore m_store;
    std::unique_ptr<TokenSigner> m_signer;
    std::unique_ptr<AccountsApi> m_accounts;
    std::unique_ptr<DocumentsApi> m_documents;
    std::unique_ptr<StorageApi> m_storage;
    std::unique_ptr<SupplierApi> m_supplier;
};

} // namespace lyra::localcloud
