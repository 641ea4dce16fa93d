#pragma once
// Blocks drawn over one another, each anchored at the top left corner; later
// layers are drawn on top. As large as the largest layer.

#include "invoice/pdf/block.h"

#include <QList>

namespace lyra::pdf {

class LayersBlock : public Block {
public:
    explicit LayersBlock(QList<BlockPtr> layers = {});
    void add(BlockPtr layer) { m_layers.append(std::move(layer)); }

    qreal intrinsicWidth() const override;
    QSizeF measure(qreal width) const override;
    void paint(QPainter &painter, const QSizeF &size) const override;

private:
    QList<BlockPtr> m_layers;
};

} // namespace lyra::pdf
