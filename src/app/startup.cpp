/*
 * Prepares the app before any view is shown, then picks the root view for the shell setting. It
 * runs these steps in a fixed order: account client, document database client, cloud library, box
 * store directory, cart codec, and then opening the "cart" box. Each synchronous step runs through
 * a wrapper that turns a std::exception into a StartupError tagged with the step's name. The first
 * failure ends the run.
 */
#include "startup.h"

#include "app_services.h"
#include "core/models/cart_item.h"
#include "core/models/cart_item_adapter.h"
#include "core/store/box_store.h"
#include "core/utilities/debug_log.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <memory>

namespace lyra {

StartupError::StartupError(const QString &step, const QString &reason)
    : std::runtime_error((step + QStringLiteral(": ") + reason).toStdString())
{
}

Startup::Startup(AppServices &services)
    : m_services(services)
{
}

QString Startup::rootViewFor(const QString &shell)
{
    // Only the exact value "mobile" selects the phone view; any other value, including an empty
    // one, gets FluentNavigation.
    if (shell == QLatin1String("mobile"))
        return QStringLiteral("HomePageMaterial");
    return QStringLiteral("FluentNavigation");
}

QCoro::Task<QString> Startup::run()
{
    // A StartupError is rethrown as it is so its step name is kept; any other std::exception is
    // wrapped, so "no GUI application" becomes "box store: no GUI application".
    auto step = [](const char *name, auto &&body) {
        try {
            body();
        } catch (const StartupError &) {
            throw;
        } catch (const std::exception &error) {
            throw StartupError(QString::fromLatin1(name), QString::fromUtf8(error.what()));
        }
    };

    step("account client", [&] { m_services.createAccountClient(); });
    step("document database client", [&] { m_services.createDatabaseClient(); });
    step("cloud library", [&] { m_services.setUpCloudLibrary(); });

    step("box store", [&] {
        // qobject_cast yields null when there is no application or it is a plain QCoreApplication.
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            throw std::runtime_error("no GUI application");
        const QString directory = m_services.settings().boxDirectory();
        if (directory.isEmpty())
            throw std::runtime_error("no documents directory");
        // mkpath also succeeds when the directory already exists, so a second start passes.
        if (!QDir().mkpath(directory))
            throw std::runtime_error("cannot create " + directory.toStdString());
        m_services.boxStore().initialise(directory);
    });

    step("cart codec", [&] {
        store::BoxStore &boxes = m_services.boxStore();
        // Registration is skipped when something is already registered under 1, so running
        // start-up again does not register the adapter twice.
        if (!boxes.isCodecRegistered(1))
            boxes.registerCodec(std::make_shared<CartItemAdapter>());
    });

    // The system bar colours and edge-to-edge mode exist on phones only; on a
    // desktop there is no system UI to style, so this step does nothing.

    try {
        // The awaited open cannot sit inside a step lambda, because step runs its body
        // synchronously, so the error is wrapped here by hand under "cart box".
        co_await m_services.boxStore().openBox<CartItem>(QStringLiteral("cart"));
    } catch (const std::exception &error) {
        throw StartupError(QStringLiteral("cart box"), QString::fromUtf8(error.what()));
    }

    co_return rootViewFor(m_services.shell());
}

} // namespace lyra
