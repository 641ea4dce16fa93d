/*
 * Paints the rule as a filled rectangle that spans the painted width and is centred vertically in
 * the band.
 */
#include "invoice/pdf/rule_block.h"

#include <QPainter>

namespace lyra::pdf {

void RuleBlock::paint(QPainter &painter, const QSizeF &size) const
{
    painter.fillRect(QRectF(0, (kBand - kThickness) / 2, size.width(), kThickness), Qt::black);
}

} // namespace lyra::pdf
