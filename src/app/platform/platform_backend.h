#pragma once
// What the platform does with an invoice address: share it as text, or open
// it in the user's browser. One implementation per kind of platform.

#include <QString>
#include <QUrl>

class QQuickItem;

namespace lyra {

class PlatformBackend {
public:
    virtual ~PlatformBackend() = default;
    // context: an item of the page that asks (for a message shown there).
    virtual void shareText(QQuickItem *context, const QString &text) = 0;
    // Hands the address to the default handler as one whole argument.
    virtual bool openUrl(const QUrl &address) = 0;
};

} // namespace lyra
