#pragma once
// Lays a flow of blocks onto pages: each block goes below the previous one;
// one that does not fit in the rest of the page is split there if it may be
// (its first part stays, the rest starts the next page), otherwise it moves
// whole to the next page. A block that does not fit even on an empty page
// is an error, never an endless loop.

#include "invoice/pdf/block.h"

#include <QList>
#include <QPointF>
#include <QSizeF>

namespace lyra::pdf {

struct Placement {
    BlockPtr block;
    QPointF position; // top left, relative to the page's text area
    QSizeF size;
};

using Page = QList<Placement>;

class Paginator {
public:
    explicit Paginator(QSizeF area);

    // Throws LayoutError.
    QList<Page> paginate(const QList<BlockPtr> &flow) const;

private:
    QSizeF m_area;
};

} // namespace lyra::pdf
