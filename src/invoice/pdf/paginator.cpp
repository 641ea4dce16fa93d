/*
 * Lays a flow of blocks top to bottom onto pages of one fixed text area. A work queue lets the
 * rest of a split block, or a block moved whole, be tried first on the new page. The place and
 * newPage lambdas share the running y offset with the loop.
 */
#include "invoice/pdf/paginator.h"

#include <deque>

namespace lyra::pdf {

namespace {

QString describe(const Block &block)
{
    // Names the block in error messages and falls back to a generic phrase when it has no name.
    return block.name().isEmpty() ? QStringLiteral("a block") : QStringLiteral("the block \"%1\"").arg(block.name());
}

} // namespace

Paginator::Paginator(QSizeF area)
    : m_area(area)
{
}

QList<Page> Paginator::paginate(const QList<BlockPtr> &flow) const
{
    const qreal width = m_area.width();
    const qreal height = m_area.height();
    std::deque<BlockPtr> queue(flow.begin(), flow.end());
    // Starts with one empty page, so place can always append to pages.last().
    QList<Page> pages(1);
    qreal y = 0;

    auto place = [&](const BlockPtr &block, const QSizeF &size) {
        pages.last().append({block, QPointF(0, y), size});
        y += size.height();
    };
    auto newPage = [&] {
        pages.append(Page());
        y = 0;
    };

    while (!queue.empty()) {
        BlockPtr block = queue.front();
        queue.pop_front();
        const QSizeF size = block->measure(width);
        // kEpsilon absorbs rounding, so a block that fills the page exactly is still placed.
        if (y + size.height() <= height + kEpsilon) {
            place(block, size);
            continue;
        }
        const bool emptyPage = pages.last().isEmpty();
        if (block->canSplit()) {
            Split parts = block->split(width, height - y);
            // A null first part means no piece fits, and the block falls through to the
            // move-or-throw path below.
            if (parts.first) {
                place(parts.first, parts.first->measure(width));
                // A null rest means the whole block fit as one part, so no page is opened and the
                // flow continues below it.
                if (parts.rest) {
                    queue.push_front(parts.rest);
                    newPage();
                }
                continue;
            }
        }
        if (emptyPage) {
            throw LayoutError(QStringLiteral("%1 is %2 pt high and does not fit on an empty page (%3 pt)")
                                  .arg(describe(*block))
                                  .arg(size.height(), 0, 'f', 1)
                                  .arg(height, 0, 'f', 1)
                                  .toStdString());
        }
        // The block is put back in front so it is tried first on the new page. Because of the
        // empty-page check above, the same block cannot come back here forever.
        queue.push_front(block);
        newPage();
    }
    return pages;
}

} // namespace lyra::pdf
