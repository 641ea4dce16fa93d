#pragma once
// The process-wide services, built once in main and handed to QML as the
// singleton Services (module Lyra.App) and to state classes through
// AppServices::instance(). Every accessor may return null while start-up has
// not made that service yet, so screens must cope with partial set-up.

#include "cloud/settings.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;

namespace lyra {

class AuthClient;
class FirestoreClient;
class AccountDocuments;
namespace store {
class BoxStore;
}

class AppServices : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY signedInChanged)
    Q_PROPERTY(QString userEmail READ userEmail NOTIFY signedInChanged)
    Q_PROPERTY(bool isAdmin READ isAdmin NOTIFY isAdminChanged)
    Q_PROPERTY(QString shell READ shell CONSTANT)
    Q_PROPERTY(QUrl assetsUrl READ assetsUrl CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)

public:
    explicit AppServices(const Settings &settings, QObject *parent = nullptr);
    ~AppServices() override;

    // The services of this process, or null when none were built.
    static AppServices *instance();

    const Settings &settings() const { return m_settings; }
    QNetworkAccessManager *network() const { return m_network; }
    AuthClient *auth() const { return m_auth; }
    FirestoreClient *firestore() const { return m_firestore.get(); }
    AccountDocuments *accounts() const { return m_accounts.get(); }
    store::BoxStore &boxStore() const;

    // Start-up steps. Each client exists once per process: a second call throws.
    void createAccountClient();
    void createDatabaseClient();
    // The object storage client is made per upload from the settings; this
    // only makes sure the shared network access manager exists.
    void setUpCloudLibrary();

    bool signedIn() const;
    QString userEmail() const;
    bool isAdmin() const { return m_isAdmin; }
    QString shell() const { return m_settings.shell; }
    QString version() const;

    // The folder of the asset files (fonts, images, logos) and its file URL.
    QString assetsDirectory() const;
    QUrl assetsUrl() const;
    Q_INVOKABLE QUrl asset(const QString &relativePath) const;

    // Writes the new account's document ("email", "rool" = "customer") and
    // waits for the write; throws when it fails.
    QCoro::Task<> createAccountDocument(QString uid, QString email);

    // Tells the shells that a form has signed in (another) account, so they
    // show that account from its start.
    void announceAccountSwitch();

Q_SIGNALS:
    void signedInChanged();
    void isAdminChanged();
    // A form signed in an account; the shells rebuild their signed-in pages.
    void accountSwitched();

private:
    QCoro::Task<> refreshRole();
    void setAdmin(bool admin);

    Settings m_settings;
    QNetworkAccessManager *m_network = nullptr;
    AuthClient *m_auth = nullptr;
    std::unique_ptr<FirestoreClient> m_firestore;
    std::unique_ptr<AccountDocuments> m_accounts;
    bool m_isAdmin = false;
    quint64 m_roleGeneration = 0;
};

} // namespace lyra
