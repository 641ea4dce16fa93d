/*
 * Wraps one child in margins. measure and paint offer the child the width minus the left and right
 * margins, and the margins are added back around the child's result.
 */
#include "invoice/pdf/padding_block.h"

#include <QPainter>

namespace lyra::pdf {

PaddingBlock::PaddingBlock(const QMarginsF &margins, BlockPtr child)
    : m_margins(margins)
    , m_child(std::move(child))
{
}

qreal PaddingBlock::intrinsicWidth() const
{
    return m_child->intrinsicWidth() + m_margins.left() + m_margins.right();
}

QSizeF PaddingBlock::measure(qreal width) const
{
    // The width is clamped at zero, so the child never gets a negative width. Example: width 100
    // with margins of 10 and 10 offers the child 80.
    const qreal inner = qMax<qreal>(0, width - m_margins.left() - m_margins.right());
    const QSizeF s = m_child->measure(inner);
    return {s.width() + m_margins.left() + m_margins.right(), s.height() + m_margins.top() + m_margins.bottom()};
}

void PaddingBlock::paint(QPainter &painter, const QSizeF &size) const
{
    const QSizeF inner(qMax<qreal>(0, size.width() - m_margins.left() - m_margins.right()),
                       qMax<qreal>(0, size.height() - m_margins.top() - m_margins.bottom()));
    painter.save();
    painter.translate(m_margins.left(), m_margins.top());
    // The child is painted in the inner box left after the margins, without being measured again.
    paintBlock(painter, *m_child, inner);
    painter.restore();
}

} // namespace lyra::pdf
