/*
 * Finds the asset folder by trying candidate folders in order and returning the first one that
 * holds a fonts subfolder.
 */
#include "invoice/assets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace lyra::invoice {

QString assetsDirectory()
{
    const QString fromEnv = qEnvironmentVariable("LYRA_ASSETS_DIR");
    // The environment value is returned without the fonts check.
    if (!fromEnv.isEmpty())
        return QDir(fromEnv).absolutePath();
    QStringList candidates;
    // Without an application object there is no executable path, so only the source-tree candidate
    // is tried.
    if (QCoreApplication::instance()) {
        const QDir exe(QCoreApplication::applicationDirPath());
        candidates << exe.filePath(QStringLiteral("assets"))
                   << exe.filePath(QStringLiteral("../share/lyra-order/assets"));
    }
    candidates << QStringLiteral(LYRA_SOURCE_DIR "/assets");
    for (const QString &dir : candidates) {
        if (QFileInfo(dir + QStringLiteral("/fonts")).isDir())
            return QDir(dir).absolutePath();
    }
    return {};
}

} // namespace lyra::invoice
