/*
 * Holds the process's shared clients and the signed-in account's admin flag. The first instance
 * built becomes the one instance() returns, until it is destroyed. Start-up must create the
 * account client before the database client, which throws otherwise. Each change of sign-in state
 * re-reads the account's role, and a generation counter lets only the newest read set isAdmin.
 */
#include "app_services.h"

#include "cloud/account_documents.h"
#include "cloud/auth_client.h"
#include "cloud/firestore_client.h"
#include "core/store/box_store.h"
#include "core/utilities/debug_log.h"
#include "invoice/assets.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>

#include <stdexcept>

namespace lyra {

namespace {
AppServices *g_services = nullptr;
}

// Only the first instance registers itself; a later one never replaces it, so instance() keeps
// returning the first.
AppServices::AppServices(const Settings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
    if (!g_services)
        g_services = this;
}

// The global is cleared only if it points here, so destroying a second instance leaves the first
// reachable.
AppServices::~AppServices()
{
    if (g_services == this)
        g_services = nullptr;
}

AppServices *AppServices::instance()
{
    return g_services;
}

store::BoxStore &AppServices::boxStore() const
{
    return store::BoxStore::instance();
}

void AppServices::setUpCloudLibrary()
{
    // Parenting to this ties the manager's lifetime to the services; a repeated call reuses it.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
}

void AppServices::createAccountClient()
{
    if (m_auth)
        throw std::logic_error("the account client exists already");
    setUpCloudLibrary();
    m_auth = new AuthClient(m_settings, m_network, this);
    // On every sign-in or sign-out the role is read again; the empty continuation lets the task
    // run without anyone awaiting it.
    connect(m_auth, &AuthClient::signedInChanged, this, [this] {
        Q_EMIT signedInChanged();
        QCoro::connect(refreshRole(), this, [] {});
    });
}

void AppServices::createDatabaseClient()
{
    if (m_firestore)
        throw std::logic_error("the document database client exists already");
    if (!m_auth)
        throw std::logic_error("the document database client needs the account client");
    // Needs the account client for tokens and the network manager, which createAccountClient has
    // already made.
    m_firestore = std::make_unique<FirestoreClient>(m_settings, m_auth, m_network);
    m_accounts = std::make_unique<AccountDocuments>(m_firestore.get(), m_auth);
}

bool AppServices::signedIn() const
{
    return m_auth && m_auth->isSignedIn();
}

QString AppServices::userEmail() const
{
    return signedIn() ? m_auth->currentUser().email : QString();
}

QString AppServices::version() const
{
    return QStringLiteral(LYRA_VERSION);
}

QString AppServices::assetsDirectory() const
{
    return invoice::assetsDirectory();
}

QUrl AppServices::assetsUrl() const
{
    return QUrl::fromLocalFile(assetsDirectory() + QLatin1Char('/'));
}

QUrl AppServices::asset(const QString &relativePath) const
{
    return QUrl::fromLocalFile(assetsDirectory() + QLatin1Char('/') + relativePath);
}

QCoro::Task<> AppServices::createAccountDocument(QString uid, QString email)
{
    // Throws before any await, so the caller's co_await sees the error.
    if (!m_accounts)
        throw std::runtime_error("the document database client is not set up");
    co_await m_accounts->create(uid, email);
}

void AppServices::announceAccountSwitch()
{
    Q_EMIT accountSwitched();
}

void AppServices::setAdmin(bool admin)
{
    if (m_isAdmin == admin)
        return;
    m_isAdmin = admin;
    Q_EMIT isAdminChanged();
}

QCoro::Task<> AppServices::refreshRole()
{
    // Each call takes a new number; a read finishing after a newer call started sees a mismatch at
    // the end and is discarded.
    const quint64 generation = ++m_roleGeneration;
    if (!signedIn() || !m_accounts) {
        setAdmin(false);
        co_return;
    }
    // Admin is dropped while the read is pending, so a switched account never keeps the previous
    // one's rights.
    setAdmin(false);
    const QString uid = m_auth->currentUser().uid;
    // The await may outlive this object; the guard is checked before touching members again.
    QPointer<AppServices> self(this);
    bool admin = false;
    try {
        admin = (co_await m_accounts->role(uid)) == QLatin1String("admin");
    } catch (const std::exception &error) {
        // A document that cannot be read grants nothing; the server decides anyway.
        qCWarning(lcApp) << "role of the signed-in account not read:" << error.what();
    }
    if (self && generation == m_roleGeneration)
        setAdmin(admin);
}

} // namespace lyra
