#pragma once
// Items stacked from the top; the column is as wide as its widest item and
// places each item at its left edge or centred. The paginator may cut it
// between items (never inside one).

#include "invoice/pdf/block.h"

#include <QList>

namespace lyra::pdf {

class ColumnBlock : public Block {
public:
    enum class Align { Start, Center };

    explicit ColumnBlock(Align align = Align::Start, QList<BlockPtr> items = {});

    void add(BlockPtr item) { m_items.append(std::move(item)); }
    void setSplittable(bool splittable) { m_splittable = splittable; }
    const QList<BlockPtr> &items() const { return m_items; }

    qreal intrinsicWidth() const override;
    QSizeF measure(qreal width) const override;
    bool canSplit() const override { return m_splittable; }
    Split split(qreal width, qreal height) const override;
    void paint(QPainter &painter, const QSizeF &size) const override;

private:
    std::shared_ptr<ColumnBlock> withItems(QList<BlockPtr> items) const;

    Align m_align;
    QList<BlockPtr> m_items;
    bool m_splittable = false;
};

} // namespace lyra::pdf
