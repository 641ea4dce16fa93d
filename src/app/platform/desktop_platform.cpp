#include "platform/desktop_platform.h"

#include "components/snack_bar_service.h"
#include "core/utilities/debug_log.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QQmlEngine>

namespace lyra {

namespace {

// The message service QML itself uses, so that this message replaces the one
// shown on the page; asking the engine makes it if QML has not yet.
SnackBarService *messagesFor(QQuickItem *context)
{
    if (QQmlEngine *engine = context ? qmlEngine(context) : nullptr) {
        const int type = qmlTypeId("Lyra.App", 1, 0, "SnackBarService");
        if (type >= 0) {
            if (auto *messages = engine->singletonInstance<SnackBarService *>(type))
                return messages;
        }
    }
    return SnackBarService::instance();
}

} // namespace

void DesktopPlatform::shareText(QQuickItem *context, const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    if (SnackBarService *messages = messagesFor(context))
        messages->showSnackBar(context, QStringLiteral("Ссылка на счет скопирована в буфер обмена"), false);
}

bool DesktopPlatform::openUrl(const QUrl &address)
{
    // The system hands the QUrl to its handler without a shell.
    return QDesktopServices::openUrl(address);
}

} // namespace lyra
