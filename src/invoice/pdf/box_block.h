#pragma once
// A box of fixed width, fixed height or both, holding an optional block at
// its top left. A side left open takes the child's size.

#include "invoice/pdf/block.h"

#include <optional>

namespace lyra::pdf {

class BoxBlock : public Block {
public:
    BoxBlock(std::optional<qreal> width, std::optional<qreal> height, BlockPtr child = nullptr);

    qreal intrinsicWidth() const override;
    QSizeF measure(qreal width) const override;
    void paint(QPainter &painter, const QSizeF &size) const override;

private:
    std::optional<qreal> m_width;
    std::optional<qreal> m_height;
    BlockPtr m_child;
};

} // namespace lyra::pdf
