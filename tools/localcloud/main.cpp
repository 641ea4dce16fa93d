// lyra-localcloud: the local stand-in for the cloud services and the supplier.
#include "local_cloud_server.h"
#include "seed_data.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

using namespace lyra::localcloud;

namespace {
// Printed to stdout for --help or -h, with exit code 0, and to stderr after a usage error.
const char kUsage[] =
    "Usage:\n"
    "  lyra-localcloud --data DIR [--port N] [--project ID] [--bucket NAME]\n"
    "                  [--token-lifetime SECONDS] [--error-mode MODE] [--api-key KEY] [--seed]\n"
    "  lyra-localcloud publish --data DIR FILE --date TEXT\n"
    "  lyra-localcloud set-role --data DIR EMAIL ROLE\n"
    "\n"
    "Serves accounts, documents, storage and the supplier's price list on 127.0.0.1.\n"
    "  --data DIR              the data folder (SQLite database and stored objects)\n"
    "  --port N                the port; 0 or absent: a free one\n"
    "  --project ID            project id (default demo-lyra)\n"
    "  --bucket NAME           storage bucket (default demo-lyra.appspot.com)\n"
    "  --token-lifetime S      ID token lifetime in seconds (default 3600)\n"
    "  --error-mode MODE       EMAIL_NOT_FOUND (default: EMAIL_NOT_FOUND / INVALID_PASSWORD)\n"
    "                          or INVALID_LOGIN_CREDENTIALS (e-mail enumeration protection)\n"
    "  --api-key KEY           accept only this API key (default: any non-empty key)\n"
    "  --seed                  add the demo price list and the accounts customer@lyra.local\n"
    "                          (customer123) and admin@lyra.local (admin123) when missing\n"
    "The first line on standard output is \"listening on http://127.0.0.1:PORT\".\n";

// Usage errors exit with 1 and runtime failures, through fail, exit with 2, so a calling script
// can tell a bad command line from a failed operation.
int usage(const QString &message)
{
    QTextStream err(stderr);
    if (!message.isEmpty())
        err << "lyra-localcloud: " << message << "\n";
    err << kUsage;
    return 1;
}

int fail(const QString &message)
{
    QTextStream(stderr) << "lyra-localcloud: " << message << "\n";
    return 2;
}

// The price list is published only when none is stored, and each account is made only when
// missing, so running --seed again on the same folder adds nothing. The && stops at the first
// failure and leaves error set.
bool seed(LocalCloud &cloud, QString *error)
{
    if (!cloud.hasPriceList() && !cloud.publish(SeedData::priceList(), SeedData::priceListDate(), error))
        return false;
    return cloud.ensureAccount("customer@lyra.local", "customer123", "customer", error)
        && cloud.ensureAccount("admin@lyra.local", "admin123", "admin", error);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // Help anywhere on the line wins over every other argument, even an invalid one.
    if (args.contains("--help") || args.contains("-h")) {
        QTextStream(stdout) << kUsage;
        return 0;
    }
    QString command;
    // A sub-command is recognised only as the first argument. Anywhere else "publish" counts as a
    // positional word, and server mode then refuses it.
    if (!args.isEmpty() && (args.first() == "publish" || args.first() == "set-role"))
        command = args.takeFirst();

    ServerOptions options;
    QString date;
    bool doSeed = false;
    QStringList positional;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        // Takes the next argument as this option's value and moves i past it. Returns false when
        // the option is the last word on the line.
        auto value = [&](QString *out) {
            if (i + 1 >= args.size())
                return false;
            *out = args[++i];
            return true;
        };
        QString text;
        if (arg == "--data") {
            if (!value(&options.dataDir))
                return usage("--data needs a folder");
        } else if (arg == "--port") {
            bool ok = false;
            // The comma expression stores the parsed port before ok is tested. toUShort refuses
            // anything outside 0 to 65535, so "65536" or "abc" ends in a usage error.
            if (!value(&text) || (options.port = text.toUShort(&ok), !ok))
                return usage("--port needs a number from 0 to 65535");
        } else if (arg == "--project") {
            if (!value(&options.projectId) || options.projectId.isEmpty())
                return usage("--project needs an id");
        } else if (arg == "--bucket") {
            if (!value(&options.bucket) || options.bucket.isEmpty())
                return usage("--bucket needs a name");
        } else if (arg == "--token-lifetime") {
            bool ok = false;
            // The same pattern applies to the lifetime, so "0", "-5" and "1h" are all refused.
            if (!value(&text) || (options.tokenLifetimeSeconds = text.toLongLong(&ok), !ok)
                || options.tokenLifetimeSeconds <= 0)
                return usage("--token-lifetime needs a positive number of seconds");
        } else if (arg == "--error-mode") {
            if (!value(&text))
                return usage("--error-mode needs a mode");
            // Both EMAIL_NOT_FOUND and INVALID_PASSWORD select the default mode, matching the
            // usage text.
            if (text == "INVALID_LOGIN_CREDENTIALS")
                options.enumerationProtection = true;
            else if (text == "EMAIL_NOT_FOUND" || text == "INVALID_PASSWORD")
                options.enumerationProtection = false;
            else
                return usage("unknown error mode " + text);
        } else if (arg == "--api-key") {
            if (!value(&options.apiKey))
                return usage("--api-key needs a key");
        } else if (arg == "--date") {
            if (!value(&date))
                return usage("--date needs a text");
        } else if (arg == "--seed") {
            doSeed = true;
        } else if (arg.startsWith("--")) {
            return usage("unknown option " + arg);
        } else {
            positional.append(arg);
        }
    }
    // Every mode, the sub-commands included, needs the data folder. Options that a mode does not
    // use are accepted and ignored.
    if (options.dataDir.isEmpty())
        return usage("--data is required");

    QString error;
    if (command == "publish") {
        if (positional.size() != 1 || date.isEmpty())
            return usage("publish needs FILE and --date TEXT");
        QFile file(positional.first());
        if (!file.open(QIODevice::ReadOnly))
            return fail("cannot read " + positional.first());
        // The sub-commands open the data folder through LocalCloud alone, with no socket, and
        // return once their one operation is done.
        LocalCloud cloud(options);
        if (!cloud.open(&error) || !cloud.publish(file.readAll(), date, &error))
            return fail(error);
        QTextStream(stdout) << "published " << positional.first() << " dated " << date << "\n";
        return 0;
    }
    if (command == "set-role") {
        if (positional.size() != 2)
            return usage("set-role needs EMAIL and ROLE");
        LocalCloud cloud(options);
        if (!cloud.open(&error) || !cloud.setRole(positional[0], positional[1], &error))
            return fail(error);
        QTextStream(stdout) << positional[0] << ": rool = " << positional[1] << "\n";
        return 0;
    }
    // In server mode a stray word, such as a file name meant for publish, is refused instead of
    // ignored.
    if (!positional.isEmpty())
        return usage("unexpected argument " + positional.first());

    LocalCloudServer server(options);
    if (!server.start(&error))
        return fail(error);
    // Seeding runs after the server has started, through the same opened cloud. The listening line
    // is printed only once seeding has finished.
    if (doSeed && !seed(server.cloud(), &error))
        return fail(error);
    std::printf("listening on %s\n", qPrintable(server.baseUrl()));
    // The flush makes the first line reach a reading process at once, even when stdout is a pipe
    // and fully buffered.
    std::fflush(stdout);
    return app.exec();
}
