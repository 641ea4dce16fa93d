#include "invoice/pdf/box_block.h"

#include <QPainter>

namespace lyra::pdf {

BoxBlock::BoxBlock(std::optional<qreal> width, std::optional<qreal> height, BlockPtr child)
    : m_width(width)
    , m_height(height)
    , m_child(std::move(child))
{
}

qreal BoxBlock::intrinsicWidth() const
{
    if (m_width)
        return *m_width;
    return m_child ? m_child->intrinsicWidth() : 0;
}

QSizeF BoxBlock::measure(qreal width) const
{
    const QSizeF child = m_child ? m_child->measure(m_width.value_or(width)) : QSizeF(0, 0);
    return {m_width.value_or(child.width()), m_height.value_or(child.height())};
}

void BoxBlock::paint(QPainter &painter, const QSizeF &size) const
{
    if (!m_child)
        return;
    // The child keeps its own height: a box larger than its content leaves
    // the rest empty, one smaller lets it overflow downwards.
    const QSizeF child = m_child->measure(size.width());
    paintBlock(painter, *m_child, QSizeF(size.width(), child.height()));
}

} // namespace lyra::pdf
