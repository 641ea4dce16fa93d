#pragma once
// Items side by side from the left, each as wide as it wants; one item may be
// marked to fill the width the others leave. Items sit at the row's top or
// are centred on each other vertically.

#include "invoice/pdf/block.h"

#include <QList>

namespace lyra::pdf {

class RowBlock : public Block {
public:
    enum class Align { Top, Center };

    explicit RowBlock(Align align = Align::Top);

    void add(BlockPtr item, bool fill = false);

    qreal intrinsicWidth() const override;
    QSizeF measure(qreal width) const override;
    void paint(QPainter &painter, const QSizeF &size) const override;

private:
    struct Item {
        BlockPtr block;
        bool fill;
    };
    struct Placed {
        QList<QSizeF> sizes;
        QSizeF size;
    };
    Placed place(qreal width) const;

    Align m_align;
    QList<Item> m_items;
};

} // namespace lyra::pdf
