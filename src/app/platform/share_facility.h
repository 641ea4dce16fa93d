#pragma once
// The platform's share facility and browser hand-over, for QML as the
// singleton ShareFacility. Phones get their share sheet; desktops copy the
// text to the clipboard and say so. Tests put in a backend of their own.

#include "platform/platform_backend.h"

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QJSEngine;
class QQmlEngine;

namespace lyra {

class ShareFacility : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // No default argument on purpose: a type QML can default-construct is
    // made anew by the QML engine, which then never calls create() and so
    // never hands QML the instance C++ set up (and a test gave its backend).
    explicit ShareFacility(QObject *parent);
    ~ShareFacility() override;

    static ShareFacility *create(QQmlEngine *engine, QJSEngine *);
    static ShareFacility *instance();

    // Hands text to the platform's share facility.
    Q_INVOKABLE void share(QQuickItem *context, const QString &text);
    // Opens a web address (http or https only) in the default browser,
    // without waiting. Returns false for any other address.
    Q_INVOKABLE bool openUrl(const QString &address);

    // The address openUrl would hand over, or an invalid QUrl when it refuses.
    static QUrl webAddress(const QString &address);

    void setBackend(std::unique_ptr<PlatformBackend> backend);

private:
    std::unique_ptr<PlatformBackend> m_backend;
};

} // namespace lyra
