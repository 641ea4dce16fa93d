#include "platform/desktop_platform.h"

#include "components/snack_bar_service.h"
#include "core/utilities/debug_log.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

namespace lyra {

void DesktopPlatform::shareText(QQuickItem *context, const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    if (SnackBarService *messages = SnackBarService::instance())
        messages->showSnackBar(context, QStringLiteral("Ссылка на счет скопирована в буфер обмена"), false);
}

bool DesktopPlatform::openUrl(const QUrl &address)
{
    // The system hands the QUrl to its handler without a shell.
    return QDesktopServices::openUrl(address);
}

} // namespace lyra
