#pragma once
// Finds the navigators around an item: the nearest (a page opened there stays
// inside the pane) and the outermost (a page opened there covers the window).

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace lyra {

class Navigation : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QQuickItem *nearest(QQuickItem *from) const;
    Q_INVOKABLE QQuickItem *outermost(QQuickItem *from) const;
};

} // namespace lyra
