#pragma once
// Empty space: a height in a column, a width in a row.

#include "invoice/pdf/block.h"

namespace lyra::pdf {

class GapBlock : public Block {
public:
    GapBlock(qreal width, qreal height);
    static BlockPtr vertical(qreal height);
    static BlockPtr horizontal(qreal width);

    qreal intrinsicWidth() const override { return m_width; }
    QSizeF measure(qreal) const override { return {m_width, m_height}; }
    void paint(QPainter &, const QSizeF &) const override {}

private:
    qreal m_width;
    qreal m_height;
};

} // namespace lyra::pdf
