#pragma once
// The one way a screen shows a transient message: at the bottom of the page
// (navigator) that holds the context item, replacing the one shown there.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace lyra {

class SnackBarService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // No default argument: QML would then make an instance of its own with
    // it instead of calling create(), and C++ would not find that one.
    explicit SnackBarService(QObject *parent);

    static SnackBarService *create(QQmlEngine *engine, QJSEngine *);
    static SnackBarService *instance();

    // context: any item of the page; message: the text; isError: red, else green.
    Q_INVOKABLE void showSnackBar(QQuickItem *context, const QString &message, bool isError);

    // The item a message from context is shown on (for tests and the tour).
    Q_INVOKABLE QQuickItem *hostOf(QQuickItem *context) const;
    // The message currently shown on the host of context, or empty.
    Q_INVOKABLE QString currentMessage(QQuickItem *context) const;

private:
    QHash<QQuickItem *, QPointer<QQuickItem>> m_shown;
};

} // namespace lyra
