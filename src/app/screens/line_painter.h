#pragma once
// The handle of a bottom sheet: one light grey line 100 long, centred.

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace lyra {

class LinePainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit LinePainter(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
};

} // namespace lyra
