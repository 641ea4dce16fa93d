#pragma once
// A block of the PDF layout: it measures itself at a width, may split itself
// at a height, and paints itself in local coordinates (points, origin at its
// top left corner). Blocks are immutable once built, so a split shares its
// children with the original instead of copying them.

#include <QSizeF>
#include <QString>

#include <memory>
#include <stdexcept>
#include <utility>

class QPainter;

namespace lyra::pdf {

class Block;
using BlockPtr = std::shared_ptr<const Block>;

// A flow that cannot be laid out (a block taller than an empty page).
class LayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The first and the rest of a split block; `first` is null when not even the
// first part fits.
struct Split {
    BlockPtr first;
    BlockPtr rest;
};

class Block {
public:
    virtual ~Block() = default;

    // The width the block takes when nothing limits it.
    virtual qreal intrinsicWidth() const = 0;
    // The block's size when `width` is the room it has.
    virtual QSizeF measure(qreal width) const = 0;
    // Whether the paginator may cut the block between its items.
    virtual bool canSplit() const { return false; }
    // Cuts the block so that its first part is at most `height` high.
    virtual Split split(qreal width, qreal height) const;
    // Paints into a box of `size` whose top left is the painter's origin.
    virtual void paint(QPainter &painter, const QSizeF &size) const = 0;

    // A short name for error messages ("item table", "terms").
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

private:
    QString m_name;
};

// Paints `block` at the painter's origin. With LYRA_PDF_OUTLINE=1 in the
// environment every box is outlined in thin red, to see the layout.
void paintBlock(QPainter &painter, const Block &block, const QSizeF &size);

// Tolerance for comparing lengths in points: sums of fractions must not push
// a block that fits exactly onto the next page.
constexpr qreal kEpsilon = 0.001;

} // namespace lyra::pdf
