/*
 * Supplies the default split and the common paint entry point. Blocks that do not override split
 * return an empty Split. paintBlock paints a block and can also outline its box for debugging.
 */
#include "invoice/pdf/block.h"

#include <QPainter>
#include <QPen>

namespace lyra::pdf {

Split Block::split(qreal, qreal) const
{
    return {};
}

void paintBlock(QPainter &painter, const Block &block, const QSizeF &size)
{
    // The variable is static, so the environment is read once per process; setting
    // LYRA_PDF_OUTLINE later has no effect.
    static const bool outline = qEnvironmentVariableIntValue("LYRA_PDF_OUTLINE") != 0;
    block.paint(painter, size);
    if (outline) {
        // Saving and restoring the painter keeps the red pen and empty brush from affecting
        // whatever is painted next.
        painter.save();
        painter.setPen(QPen(Qt::red, 0.3));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(QPointF(0, 0), size));
        painter.restore();
    }
}

} // namespace lyra::pdf
