#include "platform/share_facility.h"

#include "core/utilities/debug_log.h"
#include "platform/android_platform.h"
#include "platform/desktop_platform.h"

#include <QQmlEngine>

namespace lyra {

namespace {
ShareFacility *g_instance = nullptr;
}

ShareFacility::ShareFacility(QObject *parent)
    : QObject(parent)
{
#ifdef Q_OS_ANDROID
    m_backend = std::make_unique<AndroidPlatform>();
#else
    m_backend = std::make_unique<DesktopPlatform>();
#endif
    if (!g_instance)
        g_instance = this;
}

ShareFacility::~ShareFacility()
{
    if (g_instance == this)
        g_instance = nullptr;
}

ShareFacility *ShareFacility::create(QQmlEngine *engine, QJSEngine *)
{
    // One per process: one made beforehand (by a test) serves QML too.
    if (!g_instance)
        new ShareFacility(engine);
    QQmlEngine::setObjectOwnership(g_instance, QQmlEngine::CppOwnership);
    return g_instance;
}

ShareFacility *ShareFacility::instance()
{
    return g_instance;
}

void ShareFacility::share(QQuickItem *context, const QString &text)
{
    m_backend->shareText(context, text);
}

QUrl ShareFacility::webAddress(const QString &address)
{
    // The address comes from a document others can write: only web addresses
    // may reach the system's handler, never a file or a program's scheme.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return QUrl();
    return url;
}

bool ShareFacility::openUrl(const QString &address)
{
    const QUrl url = webAddress(address);
    if (!url.isValid()) {
        qCWarning(lcApp) << "not a web address, not opened";
        return false;
    }
    return m_backend->openUrl(url);
}

void ShareFacility::setBackend(std::unique_ptr<PlatformBackend> backend)
{
    if (backend)
        m_backend = std::move(backend);
}

} // namespace lyra
