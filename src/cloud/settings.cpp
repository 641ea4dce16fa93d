/*
 * Builds the program's Settings in three layers: defaults fills every field, readIni overwrites
 * only the keys present in the INI file, and applyOptions overwrites from command-line options,
 * with load running them in that order. setBackend derives the four service roots from one base
 * URL and is called by every layer, so a later layer's backend replaces earlier roots. Individual
 * service roots from the INI file are applied after its backend.
 */
#include "cloud/settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>

namespace lyra {

namespace {
QUrl joined(const QUrl &base, const QString &path)
{
    QString text = base.toString(QUrl::FullyEncoded);
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return QUrl(text + path);
}
} // namespace

QUrl Settings::defaultBackend()
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(defaultLocalPort));
}

Settings Settings::defaults()
{
    Settings s;
    // Local demo project; a deployment puts the hosted project's values into
    // the INI file.
    s.apiKey = QStringLiteral("demo-lyra-local-api-key");
    s.appId = QStringLiteral("1:000000000000:web:demo-lyra");
    s.senderId = QStringLiteral("000000000000");
    s.projectId = QStringLiteral("demo-lyra");
    s.authDomain = QStringLiteral("demo-lyra.firebaseapp.com");
    s.storageBucket = QStringLiteral("demo-lyra.appspot.com");
    s.setBackend(defaultBackend());
    // The supplier's server defaults to the same local backend as the cloud services.
    s.supplierUrl = defaultBackend();
    s.webAddress = QStringLiteral("www.lyra-energo.ru");
    s.shell = QStringLiteral(
#if defined(Q_OS_ANDROID) || defined(Q_OS_IOS)
        "mobile"
#else
        "desktop"
#endif
    );
    return s;
}

void Settings::setBackend(const QUrl &base)
{
    // Each root is the base followed by its service's own path prefix, so all four services can
    // share one server.
    authUrl = joined(base, QStringLiteral("/identitytoolkit.googleapis.com/v1"));
    tokenUrl = joined(base, QStringLiteral("/securetoken.googleapis.com/v1"));
    firestoreUrl = joined(base, QStringLiteral("/v1"));
    storageUrl = joined(base, QStringLiteral("/v0"));
}

QString Settings::iniPath()
{
    // This QSettings object is made only to ask where the file lives; nothing is read from it.
    QSettings ini(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Lyra"),
                  QStringLiteral("lyra-order"));
    return ini.fileName();
}

void Settings::readIni(QSettings &ini)
{
    // Both lambdas leave the target untouched when the key is absent, so values from defaults
    // survive a partial INI file.
    auto text = [&ini](const char *key, QString &target) {
        const QString k = QString::fromLatin1(key);
        if (ini.contains(k))
            target = ini.value(k).toString();
    };
    auto url = [&ini](const char *key, QUrl &target) {
        const QString k = QString::fromLatin1(key);
        if (ini.contains(k))
            target = QUrl(ini.value(k).toString());
    };
    text("project/apiKey", apiKey);
    text("project/appId", appId);
    text("project/senderId", senderId);
    text("project/projectId", projectId);
    text("project/authDomain", authDomain);
    text("project/storageBucket", storageBucket);
    // A backend first, so that single service roots can still override it.
    if (ini.contains(QStringLiteral("services/backend")))
        setBackend(QUrl(ini.value(QStringLiteral("services/backend")).toString()));
    url("services/auth", authUrl);
    url("services/token", tokenUrl);
    url("services/firestore", firestoreUrl);
    url("services/storage", storageUrl);
    // URLs from the INI file are taken as written, without the http/https check that command-line
    // URLs get.
    url("supplier/url", supplierUrl);
    text("supplier/webAddress", webAddress);
    text("app/documentsDir", documentsDir);
    text("app/shell", shell);
}

void Settings::readIni()
{
    QSettings ini(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Lyra"),
                  QStringLiteral("lyra-order"));
    readIni(ini);
}

void Settings::addOptions(QCommandLineParser &parser)
{
    parser.addOption({QStringLiteral("backend"),
                      QStringLiteral("Cloud services at URL (local cloud or the vendor's emulators)."),
                      QStringLiteral("URL")});
    parser.addOption({QStringLiteral("supplier"), QStringLiteral("The supplier's web server."),
                      QStringLiteral("URL")});
    parser.addOption({QStringLiteral("documents-dir"), QStringLiteral("Folder of the local box files."),
                      QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("shell"), QStringLiteral("Layout: desktop or mobile."),
                      QStringLiteral("desktop|mobile")});
}

QString Settings::applyOptions(const QCommandLineParser &parser)
{
    auto validUrl = [](const QString &text) {
        // A URL passes only if strict parsing succeeds, the scheme is http or https and there is a
        // host; "localhost:8470" fails because it parses with scheme "localhost" and no host.
        const QUrl u(text, QUrl::StrictMode);
        return u.isValid() && (u.scheme() == QLatin1String("http") || u.scheme() == QLatin1String("https"))
               && !u.host().isEmpty();
    };
    if (parser.isSet(QStringLiteral("backend"))) {
        const QString b = parser.value(QStringLiteral("backend"));
        // Returns at the first bad option; options handled before it stay applied and later ones
        // are skipped.
        if (!validUrl(b))
            return QStringLiteral("--backend needs an http or https URL: ") + b;
        setBackend(QUrl(b));
    }
    if (parser.isSet(QStringLiteral("supplier"))) {
        const QString s = parser.value(QStringLiteral("supplier"));
        if (!validUrl(s))
            return QStringLiteral("--supplier needs an http or https URL: ") + s;
        supplierUrl = QUrl(s);
    }
    // The folder is taken as given, with no check that it exists.
    if (parser.isSet(QStringLiteral("documents-dir")))
        documentsDir = parser.value(QStringLiteral("documents-dir"));
    if (parser.isSet(QStringLiteral("shell"))) {
        const QString s = parser.value(QStringLiteral("shell"));
        if (s != QLatin1String("desktop") && s != QLatin1String("mobile"))
            return QStringLiteral("--shell is desktop or mobile, not ") + s;
        shell = s;
    }
    return {};
}

Settings Settings::load(const QCommandLineParser &parser, QString *error)
{
    // load returns the settings even when an option was rejected; the caller learns of it from a
    // non-empty error text, and a null error pointer drops that text.
    Settings s = defaults();
    s.readIni();
    const QString problem = s.applyOptions(parser);
    if (error)
        *error = problem;
    return s;
}

QString Settings::boxDirectory() const
{
    // A documentsDir from the INI file or --documents-dir wins over the platform's documents
    // location.
    if (!documentsDir.isEmpty())
        return documentsDir;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

} // namespace lyra
