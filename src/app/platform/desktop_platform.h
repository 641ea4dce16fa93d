#pragma once
// Desktops have no share sheet: the text goes to the clipboard and a green
// message says so; addresses open in the default browser.

#include "platform/platform_backend.h"

namespace lyra {

class DesktopPlatform : public PlatformBackend {
public:
    void shareText(QQuickItem *context, const QString &text) override;
    bool openUrl(const QUrl &address) override;
};

} // namespace lyra
