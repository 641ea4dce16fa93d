/*
 * Paints a fixed grey line with round caps across the item's centre as a drag handle.
 */
#include "screens/line_painter.h"

#include <QPainter>

namespace lyra {

LinePainter::LinePainter(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void LinePainter::paint(QPainter *painter)
{
    // Lifting the line by 2.5, half of the 5-wide pen, centres the stroke vertically.
    const qreal y = height() / 2 - 2.5;
    const qreal centre = width() / 2;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(QColor(0xC4, 0xC4, 0xC4), 5, Qt::SolidLine, Qt::RoundCap));
    painter->drawLine(QPointF(centre - 50, y), QPointF(centre + 50, y));
}

} // namespace lyra
