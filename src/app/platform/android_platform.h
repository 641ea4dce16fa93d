#pragma once
// Android: the system's share sheet (a chooser over ACTION_SEND with the
// text) and the default browser through an ACTION_VIEW intent.

#include "platform/platform_backend.h"

#include <QtGlobal>

#ifdef Q_OS_ANDROID
namespace lyra {

class AndroidPlatform : public PlatformBackend {
public:
    void shareText(QQuickItem *context, const QString &text) override;
    bool openUrl(const QUrl &address) override;
};

} // namespace lyra
#endif
