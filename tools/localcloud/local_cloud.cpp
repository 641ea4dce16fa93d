/*
 * Routes each decoded request by its first path segment to the accounts, documents, storage or
 * supplier handler, after capping the body size and turning the Authorization header into an
 * AuthContext. open() must succeed before handle() or any operator call, because it builds the
 * token signer from the store's secret and then the handlers, which hold references to the store,
 * signer and options. The operator calls setRole, ensureAccount and writeDocument reach the store
 * and documents directly, outside the request path.
 */
#include "local_cloud.h"

#include "service_errors.h"

namespace lyra::localcloud {

LocalCloud::LocalCloud(ServerOptions options) : m_options(std::move(options))
{
}

LocalCloud::~LocalCloud() = default;

bool LocalCloud::open(QString *error)
{
    if (!m_store.open(m_options.dataDir, error))
        return false;
    m_signer = std::make_unique<TokenSigner>(m_store.signingSecret(), m_options.projectId,
                                             m_options.tokenLifetimeSeconds);
    m_accounts = std::make_unique<AccountsApi>(m_store, *m_signer, m_options);
    m_documents = std::make_unique<DocumentsApi>(m_store, m_options);
    m_storage = std::make_unique<StorageApi>(m_store, m_options);
    m_supplier = std::make_unique<SupplierApi>(m_store);
    return true;
}

std::optional<AuthContext> LocalCloud::authOf(const QByteArray &authorization, const QByteArray &scheme,
                                              bool *expired)
{
    // A missing header is not an error: it yields an empty context, meaning a caller who is not
    // signed in, while a malformed or unverifiable header yields nullopt and a 401.
    if (authorization.isEmpty())
        return AuthContext{};
    const qsizetype space = authorization.indexOf(' ');
    const QByteArray given = authorization.left(space);
    // Either the expected scheme or Bearer is accepted, case-insensitively; a header with no space
    // is rejected even though left(-1) returned the whole header.
    if (space < 0 || (given.compare(scheme, Qt::CaseInsensitive) != 0 && given.compare("Bearer", Qt::CaseInsensitive) != 0))
        return std::nullopt;
    const auto claims = m_signer->verify(authorization.mid(space + 1).trimmed(), expired);
    if (!claims)
        return std::nullopt;
    return AuthContext{true, claims->uid, claims->email};
}

HttpResponse LocalCloud::handle(const HttpRequest &request, const QString &baseUrl)
{
    const QStringList &s = request.segments;
    if (s.isEmpty()) {
        if (request.method == "GET")
            return HttpResponse::bytes(200, "text/plain; charset=utf-8", "Ok\n");
        return errors::notFound();
    }
    const QString &first = s.first();
    const bool isStorage = first == "v0";
    // The limit is chosen by route and checked before dispatch: storage under v0 uses
    // maxBodyBytes, and every other route, accounts included, uses maxJsonBodyBytes.
    const qint64 limit = isStorage ? m_options.maxBodyBytes : m_options.maxJsonBodyBytes;
    if (request.body.size() > limit)
        return errors::bodyTooLarge(limit);
    if (first == "identitytoolkit.googleapis.com" || first == "securetoken.googleapis.com" || first == "emulator")
        return m_accounts->handle(request, baseUrl);
    if (first == "v1") {
        bool expired = false;
        const auto auth = authOf(request.header("Authorization"), "Bearer", &expired);
        if (!auth)
            return errors::unauthenticated();
        return m_documents->handle(request, *auth);
    }
    if (isStorage) {
        bool expired = false;
        const auto auth = authOf(request.header("Authorization"), "Firebase", &expired);
        if (!auth)
            return errors::storage(401, "Invalid authentication credentials.");
        return m_storage->handle(request, *auth);
    }
    // Unmatched paths go to the supplier handler last, and those it does not answer end as 404.
    if (auto answer = m_supplier->handle(request))
        return *answer;
    return errors::notFound();
}

bool LocalCloud::publish(const QByteArray &csv, const QString &date, QString *error)
{
    return m_supplier->publish(csv, date, error);
}

bool LocalCloud::hasPriceList()
{
    return m_supplier->hasPriceList();
}

bool LocalCloud::setRole(const QString &email, const QString &role, QString *error)
{
    const auto account = m_store.accountByEmail(email.trimmed().toLower());
    if (!account) {
        *error = QStringLiteral("no account with the e-mail %1").arg(email);
        return false;
    }
    // A missing users document is first created holding the account's e-mail, so the role write
    // below lands in a document that carries it.
    if (!m_store.document("users", account->uid) && !m_documents->setField("users", account->uid, "email", account->email)) {
        *error = QStringLiteral("cannot store the account document");
        return false;
    }
    if (!m_documents->setField("users", account->uid, "rool", role)) {
        *error = QStringLiteral("cannot store the account document");
        return false;
    }
    return true;
}

bool LocalCloud::ensureAccount(const QString &email, const QString &password, const QString &role, QString *error)
{
    const QString normalized = email.trimmed().toLower();
    auto account = m_store.accountByEmail(normalized);
    if (!account) {
        if (m_accounts->createAccount(normalized, password).isEmpty()) {
            *error = QStringLiteral("cannot create the account %1").arg(normalized);
            return false;
        }
        account = m_store.accountByEmail(normalized);
    }
    // An existing users document counts as already set up, so the given role is not applied to it.
    if (m_store.document("users", account->uid))
        return true;
    return setRole(normalized, role, error);
}

bool LocalCloud::writeDocument(const QString &collection, const QString &id, const std::optional<QJsonObject> &fields)
{
    if (!fields)
        return m_store.deleteDocument(collection, id);
    auto document = m_store.document(collection, id).value_or(StoredDocument{collection, id, {}, 0, 0});
    document.fields = *fields;
    // A new document starts with zero times; the store derives the update time from the previous
    // one, and createUs 0 marks the first write, which then takes that same time.
    document.updateUs = m_store.nextTimestampUs(document.updateUs);
    if (document.createUs == 0)
        document.createUs = document.updateUs;
    return m_store.putDocument(document);
}

} // namespace lyra::localcloud
