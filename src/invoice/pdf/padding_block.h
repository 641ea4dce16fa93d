/*
 * The wrapper holds exactly one child, which must not be null, because every method dereferences
 * it.
 */
#pragma once
// Space around one block.

#include "invoice/pdf/block.h"

#include <QMarginsF>

namespace lyra::pdf {

class PaddingBlock : public Block {
public:
    PaddingBlock(const QMarginsF &margins, BlockPtr child);

    qreal intrinsicWidth() const override;
    QSizeF measure(qreal width) const override;
    void paint(QPainter &painter, const QSizeF &size) const override;

private:
    QMarginsF m_margins;
    BlockPtr m_child;
};

} // namespace lyra::pdf
