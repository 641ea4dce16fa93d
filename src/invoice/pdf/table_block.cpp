/*
 * Holds a grid of cell blocks and turns the column numbers into widths. resolvedNumbers fills in
 * missing numbers from the cells' intrinsic widths, columnWidths scales them as shares or uses
 * them as points, and rowHeights measures the cells at those widths. The resolved numbers and the
 * row heights are cached in mutable members, and addRow clears both caches. split cuts between
 * rows using those heights, and withRows builds the parts.
 */
#include "invoice/pdf/table_block.h"

#include <QPainter>
#include <QPen>

namespace lyra::pdf {

TableBlock::TableBlock(QList<std::optional<qreal>> numbers, Widths widths, bool borders, VAlign valign)
    : m_numbers(std::move(numbers))
    , m_widths(widths)
    , m_borders(borders)
    , m_valign(valign)
{
}

void TableBlock::addRow(QList<BlockPtr> cells)
{
    // Pads or truncates the row to one entry per column. Padded entries are null cells, which
    // every loop skips.
    cells.resize(m_numbers.size());
    m_rows.append(std::move(cells));
    // A new row can change an unnumbered column's widest cell and the row heights, so both caches
    // are dropped, with -1 marking the heights cache empty.
    m_resolved.reset();
    m_heightsWidth = -1;
}

QList<qreal> TableBlock::resolvedNumbers() const
{
    // The cached numbers are reused until addRow resets them.
    if (m_resolved)
        return *m_resolved;
    QList<qreal> numbers;
    for (qsizetype c = 0; c < m_numbers.size(); ++c) {
        if (m_numbers[c]) {
            numbers.append(*m_numbers[c]);
            continue;
        }
        // An unnumbered column whose cells are all null resolves to 0.
        qreal widest = 0;
        for (const QList<BlockPtr> &row : m_rows) {
            if (row[c])
                widest = qMax(widest, row[c]->intrinsicWidth());
        }
        numbers.append(widest);
    }
    m_resolved = numbers;
    return numbers;
}

QList<qreal> TableBlock::columnWidths(qreal width) const
{
    QList<qreal> numbers = resolvedNumbers();
    // Points mode returns the numbers unchanged, whatever width is offered.
    if (m_widths == Widths::Points)
        return numbers;
    qreal sum = 0;
    for (qreal n : numbers)
        sum += n;
    for (qreal &n : numbers)
        n = sum > 0 ? width * n / sum : 0;
    return numbers;
}

QList<qreal> TableBlock::rowHeights(qreal width) const
{
    // The cache holds heights for one width only, and asking for another width recomputes and
    // replaces it.
    if (m_heightsWidth >= 0 && qAbs(m_heightsWidth - width) < kEpsilon)
        return m_heights;
    const QList<qreal> widths = columnWidths(width);
    QList<qreal> heights;
    heights.reserve(m_rows.size());
    for (const QList<BlockPtr> &row : m_rows) {
        qreal h = 0;
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (row[c])
                h = qMax(h, row[c]->measure(widths[c]).height());
        }
        heights.append(h);
    }
    m_heightsWidth = width;
    m_heights = heights;
    return heights;
}

qreal TableBlock::intrinsicWidth() const
{
    qreal sum = 0;
    for (qreal n : resolvedNumbers())
        sum += n;
    return sum;
}

QSizeF TableBlock::measure(qreal width) const
{
    qreal w = 0;
    // In Shares mode this sum equals the offered width, unless all the numbers are zero.
    for (qreal c : columnWidths(width))
        w += c;
    qreal h = 0;
    for (qreal r : rowHeights(width))
        h += r;
    return {w, h};
}

std::shared_ptr<TableBlock> TableBlock::withRows(QList<QList<BlockPtr>> rows) const
{
    // The parts keep the widths of the whole table, so that columns without
    // a number line up across pages.
    QList<std::optional<qreal>> numbers;
    for (qreal n : resolvedNumbers())
        numbers.append(n);
    auto part = std::make_shared<TableBlock>(numbers, m_widths, m_borders, m_valign);
    // The rows are moved in directly: each already has one entry per column, and the new part's
    // caches start empty.
    part->m_rows = std::move(rows);
    part->m_splittable = m_splittable;
    part->setName(name());
    return part;
}

Split TableBlock::split(qreal width, qreal height) const
{
    const QList<qreal> heights = rowHeights(width);
    qreal used = 0;
    qsizetype fitting = 0;
    for (; fitting < heights.size(); ++fitting) {
        // kEpsilon lets a row that fits to within rounding stay in the first part.
        if (used + heights[fitting] > height + kEpsilon)
            break;
        used += heights[fitting];
    }
    // When no row fits, the whole table becomes the rest, and the paginator then moves it or
    // throws.
    if (fitting == 0)
        return {nullptr, withRows(m_rows)};
    // When all rows fit, the whole table is the first part and there is no rest.
    if (fitting == m_rows.size())
        return {withRows(m_rows), nullptr};
    return {withRows(m_rows.mid(0, fitting)), withRows(m_rows.mid(fitting))};
}

void TableBlock::paint(QPainter &painter, const QSizeF &size) const
{
    const QList<qreal> widths = columnWidths(size.width());
    const QList<qreal> heights = rowHeights(size.width());
    qreal y = 0;
    for (qsizetype r = 0; r < m_rows.size(); ++r) {
        qreal x = 0;
        for (qsizetype c = 0; c < widths.size(); ++c) {
            if (const BlockPtr &cell = m_rows[r][c]) {
                const QSizeF s = cell->measure(widths[c]);
                // Centring is within the row's height, and with Top the cell sits at the row's
                // top.
                const qreal top = m_valign == VAlign::Center ? (heights[r] - s.height()) / 2 : 0;
                painter.save();
                painter.translate(x, y + top);
                // Each cell is painted at the full column width but at its own measured height.
                paintBlock(painter, *cell, QSizeF(widths[c], s.height()));
                painter.restore();
            }
            x += widths[c];
        }
        y += heights[r];
    }
    if (!m_borders || m_rows.isEmpty())
        return;
    // Lines on the cell edges, drawn last so no cell covers them.
    painter.save();
    // Square caps and miter joins close the corners where lines meet.
    QPen pen(Qt::black, kBorder);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    qreal total = 0;
    for (qreal h : heights)
        total += h;
    qreal width = 0;
    for (qreal w : widths)
        width += w;
    // The outer rectangle is drawn first, then the inner lines at every column and row boundary
    // except the last, which the rectangle already covers.
    painter.drawRect(QRectF(0, 0, width, total));
    qreal x = 0;
    for (qsizetype c = 0; c + 1 < widths.size(); ++c) {
        x += widths[c];
        painter.drawLine(QPointF(x, 0), QPointF(x, total));
    }
    y = 0;
    for (qsizetype r = 0; r + 1 < heights.size(); ++r) {
        y += heights[r];
        painter.drawLine(QPointF(0, y), QPointF(width, y));
    }
    painter.restore();
}

} // namespace lyra::pdf
