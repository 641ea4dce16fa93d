/*
 * Stacks child blocks from the top. measure takes the widest child and sums the heights, each
 * child measured at the offered width, and paint walks the children in the same order, moving down
 * by each measured height. split cuts the list before the first child that overflows, and
 * withItems gives each part the same alignment, splittable flag and name.
 */
#include "invoice/pdf/column_block.h"

#include <QPainter>

namespace lyra::pdf {

ColumnBlock::ColumnBlock(Align align, QList<BlockPtr> items)
    : m_align(align)
    , m_items(std::move(items))
{
}

qreal ColumnBlock::intrinsicWidth() const
{
    qreal w = 0;
    for (const BlockPtr &item : m_items)
        w = qMax(w, item->intrinsicWidth());
    return w;
}

QSizeF ColumnBlock::measure(qreal width) const
{
    QSizeF size(0, 0);
    for (const BlockPtr &item : m_items) {
        const QSizeF s = item->measure(width);
        size.setWidth(qMax(size.width(), s.width()));
        size.rheight() += s.height();
    }
    return size;
}

std::shared_ptr<ColumnBlock> ColumnBlock::withItems(QList<BlockPtr> items) const
{
    auto part = std::make_shared<ColumnBlock>(m_align, std::move(items));
    part->m_splittable = m_splittable;
    part->setName(name());
    return part;
}

Split ColumnBlock::split(qreal width, qreal height) const
{
    qreal used = 0;
    qsizetype fitting = 0;
    for (; fitting < m_items.size(); ++fitting) {
        const qreal h = m_items[fitting]->measure(width).height();
        // The kEpsilon slack lets an item that fits to within rounding stay in the first part.
        if (used + h > height + kEpsilon)
            break;
        used += h;
    }
    // When not even the first item fits, the whole column becomes the rest, and the paginator then
    // moves it or throws on an empty page.
    if (fitting == 0)
        return {nullptr, withItems(m_items)};
    if (fitting == m_items.size())
        return {withItems(m_items), nullptr};
    return {withItems(m_items.mid(0, fitting)), withItems(m_items.mid(fitting))};
}

void ColumnBlock::paint(QPainter &painter, const QSizeF &size) const
{
    qreal y = 0;
    for (const BlockPtr &item : m_items) {
        const QSizeF s = item->measure(size.width());
        // Example: a 200 pt column and a 120 pt item give x = 40.
        const qreal x = m_align == Align::Center ? (size.width() - s.width()) / 2 : 0;
        painter.save();
        painter.translate(x, y);
        paintBlock(painter, *item, s);
        painter.restore();
        y += s.height();
    }
}

} // namespace lyra::pdf
