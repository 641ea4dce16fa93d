#pragma once
// A grid of cells. Column widths come from numbers: shares of the width
// offered (a table in the page flow) or widths in points (a table in a row).
// A column without a number is as wide as its widest cell, and that width
// counts as its number. Optional black 1 pt borders around and between all
// cells; no inner margin; cells at the top or centred vertically. The
// paginator may cut a splittable table between rows.

#include "invoice/pdf/block.h"

#include <QList>

#include <optional>

namespace lyra::pdf {

class TableBlock : public Block {
public:
    enum class Widths { Shares, Points };
    enum class VAlign { Top, Center };

    TableBlock(QList<std::optional<qreal>> numbers, Widths widths, bool borders, VAlign valign = VAlign::Top);

    // A row has one cell per column (missing cells stay empty).
    void addRow(QList<BlockPtr> cells);
    void setSplittable(bool splittable) { m_splittable = splittable; }
    qsizetype rowCount() const { return m_rows.size(); }

    // Column widths and row heights at `width`.
    QList<qreal> columnWidths(qreal width) const;
    QList<qreal> rowHeights(qreal width) const;

    qreal intrinsicWidth() const override;
    QSizeF measure(qreal width) const override;
    bool canSplit() const override { return m_splittable; }
    Split split(qreal width, qreal height) const override;
    void paint(QPainter &painter, const QSizeF &size) const override;

    static constexpr qreal kBorder = 1;

private:
    QList<qreal> resolvedNumbers() const;
    std::shared_ptr<TableBlock> withRows(QList<QList<BlockPtr>> rows) const;

    QList<std::optional<qreal>> m_numbers;
    Widths m_widths;
    bool m_borders;
    VAlign m_valign;
    bool m_splittable = false;
    QList<QList<BlockPtr>> m_rows;
    mutable std::optional<QList<qreal>> m_resolved;
    mutable qreal m_heightsWidth = -1;
    mutable QList<qreal> m_heights;
};

} // namespace lyra::pdf
