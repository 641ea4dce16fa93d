/*
 * Overlays child blocks. The width and size are the maxima over all layers, and paint draws the
 * layers in list order, each from the origin.
 */
#include "invoice/pdf/layers_block.h"

#include <QPainter>

namespace lyra::pdf {

LayersBlock::LayersBlock(QList<BlockPtr> layers)
    : m_layers(std::move(layers))
{
}

qreal LayersBlock::intrinsicWidth() const
{
    qreal w = 0;
    for (const BlockPtr &layer : m_layers)
        w = qMax(w, layer->intrinsicWidth());
    return w;
}

QSizeF LayersBlock::measure(qreal width) const
{
    QSizeF size(0, 0);
    for (const BlockPtr &layer : m_layers)
        size = size.expandedTo(layer->measure(width));
    return size;
}

void LayersBlock::paint(QPainter &painter, const QSizeF &size) const
{
    for (const BlockPtr &layer : m_layers) {
        painter.save();
        // Each layer is painted at its own measured size at this width, not at the block's size,
        // so a smaller layer is not stretched to the largest.
        paintBlock(painter, *layer, layer->measure(size.width()));
        painter.restore();
    }
}

} // namespace lyra::pdf
