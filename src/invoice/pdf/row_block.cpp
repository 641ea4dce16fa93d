/*
 * Lays children side by side. place computes every child's size at a given width, and measure and
 * paint both call it, so painting uses the same widths as measuring. Fixed items take their
 * intrinsic width, capped by what is left, and fill items split the remainder equally.
 */
#include "invoice/pdf/row_block.h"

#include <QPainter>

namespace lyra::pdf {

RowBlock::RowBlock(Align align)
    : m_align(align)
{
}

void RowBlock::add(BlockPtr item, bool fill)
{
    m_items.append({std::move(item), fill});
}

qreal RowBlock::intrinsicWidth() const
{
    qreal w = 0;
    // Fill items add nothing, since they only take the width that is left over.
    for (const Item &item : m_items)
        w += item.fill ? 0 : item.block->intrinsicWidth();
    return w;
}

RowBlock::Placed RowBlock::place(qreal width) const
{
    Placed placed;
    placed.sizes.resize(m_items.size());
    qreal used = 0;
    int fillers = 0;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i].fill) {
            ++fillers;
            continue;
        }
        // Fixed items are sized in order, so each gets at most what the earlier ones left, and
        // zero once the offer is used up.
        const QSizeF s = m_items[i].block->measure(qMin(m_items[i].block->intrinsicWidth(), qMax<qreal>(0, width - used)));
        placed.sizes[i] = s;
        used += s.width();
    }
    // Example: width 300, fixed items using 180 and two fillers give each filler 60, while zero
    // fillers give a share of 0.
    const qreal share = fillers > 0 ? qMax<qreal>(0, width - used) / fillers : 0;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (!m_items[i].fill)
            continue;
        placed.sizes[i] = QSizeF(share, m_items[i].block->measure(share).height());
        used += share;
    }
    qreal height = 0;
    for (const QSizeF &s : placed.sizes)
        height = qMax(height, s.height());
    // The row is as high as its tallest child and as wide as all the widths together.
    placed.size = QSizeF(used, height);
    return placed;
}

QSizeF RowBlock::measure(qreal width) const
{
    return place(width).size;
}

void RowBlock::paint(QPainter &painter, const QSizeF &size) const
{
    const Placed placed = place(size.width());
    qreal x = 0;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const QSizeF s = placed.sizes[i];
        const qreal y = m_align == Align::Center ? (size.height() - s.height()) / 2 : 0;
        painter.save();
        painter.translate(x, y);
        paintBlock(painter, *m_items[i].block, s);
        painter.restore();
        x += s.width();
    }
}

} // namespace lyra::pdf
