#pragma once
// The program's settings: built-in defaults, then the INI file in the
// platform's app-config location, then command-line options. Read once at
// start. Secrets (the API key) are settings, never code, and never logged.

#include <QString>
#include <QUrl>

class QCommandLineParser;
class QSettings;

namespace lyra {

struct Settings {
    // Cloud project.
    QString apiKey;
    QString appId;
    QString senderId;
    QString projectId;
    QString authDomain;
    QString storageBucket;

    // Service roots. With a backend URL B they are B/identitytoolkit.googleapis.com/v1,
    // B/securetoken.googleapis.com/v1, B/v1 and B/v0, as the local cloud and the
    // vendor's emulators serve them.
    QUrl authUrl;      // .../identitytoolkit.googleapis.com/v1
    QUrl tokenUrl;     // .../securetoken.googleapis.com/v1
    QUrl firestoreUrl; // .../v1
    QUrl storageUrl;   // .../v0

    // The supplier's web server (date endpoint and price list).
    QUrl supplierUrl;
    // The supplier's web address printed on the invoice.
    QString webAddress;

    // Where the box files live; empty means the user's documents directory.
    QString documentsDir;
    // "desktop" or "mobile".
    QString shell;

    // The local cloud's fixed loopback address, the built-in default backend.
    static constexpr int defaultLocalPort = 8470;
    static QUrl defaultBackend();

    // Built-in defaults: every service on the local cloud, project demo-lyra.
    static Settings defaults();

    // Points the three cloud services at one server (local cloud or emulators).
    void setBackend(const QUrl &base);

    // The INI file: QSettings in IniFormat, user scope, organisation "Lyra",
    // application "lyra-order".
    static QString iniPath();
    void readIni(QSettings &ini);
    void readIni(); // from iniPath()

    // --backend, --supplier, --documents-dir, --shell.
    static void addOptions(QCommandLineParser &parser);
    // Returns an error text, empty when the options are valid.
    QString applyOptions(const QCommandLineParser &parser);

    // Defaults, INI file, then the options: the one call start-up makes.
    static Settings load(const QCommandLineParser &parser, QString *error);

    // The effective box directory: documentsDir or the documents location.
    QString boxDirectory() const;
};

} // namespace lyra
