/*
 * Shows one transient message per host item: the host is the nearest ancestor with the
 * lyraSnackHost property set true, otherwise the window's content item. showSnackBar hides the bar
 * already on that host and schedules its deletion, builds a new bar from the QML component with
 * its message and colour set before creation completes, and records it in m_shown under the host.
 * The bar deletes itself on its expired() signal, and the QPointer in m_shown then reads null, so
 * currentMessage returns empty. create() keeps one process-wide instance that QML and instance()
 * share.
 */
#include "components/snack_bar_service.h"

#include "core/utilities/debug_log.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

namespace lyra {

namespace {
SnackBarService *g_instance = nullptr;
}

SnackBarService::SnackBarService(QObject *parent)
    : QObject(parent)
{
}

SnackBarService *SnackBarService::create(QQmlEngine *engine, QJSEngine *)
{
    if (!g_instance) {
        g_instance = new SnackBarService(engine);
        // CppOwnership keeps the QML engine's garbage collector from deleting the shared instance.
        QQmlEngine::setObjectOwnership(g_instance, QQmlEngine::CppOwnership);
        // Clears the global when the parent engine destroys the instance, so instance() then
        // returns null rather than a deleted object.
        QObject::connect(g_instance, &QObject::destroyed, [] { g_instance = nullptr; });
    }
    return g_instance;
}

SnackBarService *SnackBarService::instance()
{
    return g_instance;
}

QQuickItem *SnackBarService::hostOf(QQuickItem *context) const
{
    for (QQuickItem *item = context; item; item = item->parentItem()) {
        // The nearest ancestor that opts in wins, so a page nested in another gets its own
        // messages.
        if (item->property("lyraSnackHost").toBool())
            return item;
    }
    // With no flagged ancestor, the window's content item is the host; an item without a window
    // gives null.
    if (context && context->window())
        return context->window()->contentItem();
    return nullptr;
}

QString SnackBarService::currentMessage(QQuickItem *context) const
{
    const QPointer<QQuickItem> shown = m_shown.value(hostOf(context));
    return shown ? shown->property("message").toString() : QString();
}

void SnackBarService::showSnackBar(QQuickItem *context, const QString &message, bool isError)
{
    QQuickItem *host = hostOf(context);
    // The component is built in the context item's own engine; with no engine, nothing can be
    // shown.
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    if (!host || !engine) {
        qCWarning(lcApp) << "showSnackBar without a page:" << message;
        return;
    }
    // take() removes the old entry, and hiding it at once keeps two bars from showing until
    // deleteLater runs.
    if (QPointer<QQuickItem> old = m_shown.take(host)) {
        old->setVisible(false);
        old->deleteLater();
    }

    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Lyra/App/components/SnackBar.qml")));
    // beginCreate lets message and isError be set before bindings finish, so the bar's first state
    // already uses them.
    QObject *object = component.beginCreate(engine->rootContext());
    auto *bar = qobject_cast<QQuickItem *>(object);
    if (!bar) {
        qCWarning(lcApp) << "snack bar:" << component.errorString();
        delete object;
        return;
    }
    bar->setProperty("message", message);
    bar->setProperty("isError", isError);
    bar->setParentItem(host);
    // The QObject parent as well as the visual parent, so the bar is deleted together with its
    // host.
    bar->setParent(host);
    component.completeCreate();
    // A string-based connect because expired() is declared in QML and unknown to C++ when this
    // compiles.
    connect(bar, SIGNAL(expired()), bar, SLOT(deleteLater()));
    m_shown.insert(host, bar);
    // Drops the host's entry when it dies, so a later item at the same address does not find a
    // stale key.
    connect(host, &QObject::destroyed, this, [this, host] { m_shown.remove(host); });
}

} // namespace lyra
