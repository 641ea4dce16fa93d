// lyra account signup|signin|reset EMAIL [--backend URL]: the account calls
// of the app from a terminal. The password comes on standard input (its first
// line), never on the command line where other users could read it.

#include "command.h"

#include "cloud/account_documents.h"
#include "cloud/auth_client.h"
#include "cloud/cloud_errors.h"
#include "cloud/firestore_client.h"
#include "cloud/settings.h"
#include "core/utilities/run_to_end.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QTextStream>
#include <QUrl>
#include <QCoroTask>

#include <exception>

namespace lyra::cli {
namespace {

const QString usageText = QStringLiteral("account signup|signin|reset EMAIL [--backend URL]");

// Only the first line is read, and a trailing carriage return is dropped, so CRLF and LF input
// give the same password. Empty or closed input gives an empty string, which runAccount rejects.
QString readPassword()
{
    QTextStream in(stdin);
    QString line = in.readLine();
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}

// Returns the text printed on success: "sent" for reset and the user id otherwise. The network
// manager and clients live in this coroutine's frame until it finishes. Client errors reach
// runAccount as exceptions.
QCoro::Task<QString> perform(QString action, QString email, QString password, Settings settings)
{
    QNetworkAccessManager nam;
    AuthClient auth(settings, &nam);
    // Any action other than reset or signin falls through to sign up. runAccount lets only the
    // three listed actions reach here.
    if (action == QLatin1String("reset")) {
        co_await auth.sendPasswordReset(email);
        co_return QStringLiteral("sent");
    }
    if (action == QLatin1String("signin")) {
        co_await auth.signIn(email, password);
        co_return auth.currentUser().uid;
    }
    // A new account gets its account document at once, as in the app.
    co_await auth.signUp(email, password);
    const QString uid = auth.currentUser().uid;
    FirestoreClient firestore(settings, &auth, &nam);
    AccountDocuments documents(&firestore, &auth);
    co_await documents.create(uid, email);
    co_return uid;
}

int runAccount(const QStringList &args)
{
    // The command says itself what failed; the clients' technical lines
    // would only clutter standard error.
    QLoggingCategory::setFilterRules(QStringLiteral("lyra.*=false"));
    QStringList positional;
    QString backend;
    // --backend takes the next argument even if it starts with "--". Options may sit anywhere
    // among the positionals, and any other "--" argument is refused.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--backend")) {
            if (i + 1 >= args.size()) {
                err(QStringLiteral("usage: lyra ") + usageText);
                return Usage;
            }
            backend = args.at(++i);
        } else if (args.at(i).startsWith(QLatin1String("--"))) {
            err(QStringLiteral("unknown option: ") + args.at(i));
            return Usage;
        } else {
            positional.append(args.at(i));
        }
    }
    static const QStringList actions{QStringLiteral("signup"), QStringLiteral("signin"), QStringLiteral("reset")};
    // Exactly an action and an email: "signin a@b" passes, while "signin" or "login a@b" print the
    // usage.
    if (positional.size() != 2 || !actions.contains(positional.first())) {
        err(QStringLiteral("usage: lyra ") + usageText);
        return Usage;
    }
    const QString action = positional.at(0);
    const QString email = positional.at(1);

    Settings settings = Settings::defaults();
    settings.readIni();
    if (!backend.isEmpty()) {
        // The URL must parse strictly, use http or https and have a host. "localhost:8080" without
        // a scheme is refused with BadInput.
        const QUrl url(backend, QUrl::StrictMode);
        if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
            || url.host().isEmpty()) {
            err(QStringLiteral("--backend needs an http or https URL: ") + backend);
            return BadInput;
        }
        settings.setBackend(url);
    }

    QString password;
    // reset needs no password, so standard input is left unread.
    if (action != QLatin1String("reset")) {
        password = readPassword();
        if (password.isEmpty()) {
            err(QStringLiteral("no password on standard input"));
            return BadInput;
        }
    }

    // Handlers are tried in order: network, timeout and service errors exit with Network before
    // the general CloudError maps to Refused. Other exceptions are not caught here.
    try {
        out(runToEnd(perform(action, email, password, settings)));
        return Done;
    } catch (const NetworkError &e) {
        err(e.text());
        return Network;
    } catch (const TimeoutError &e) {
        err(e.text());
        return Network;
    } catch (const ServiceError &e) {
        err(e.text());
        return Network;
    } catch (const CloudError &e) {
        err(e.text());
        return Refused;
    }
}

const CommandRegistration registration(QStringLiteral("account"), usageText, runAccount);

} // namespace
} // namespace lyra::cli
