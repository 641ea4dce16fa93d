#pragma once
// A vector drawing that fills the width it is given, its height following
// from the drawing's aspect ratio. Drawn as vectors into the PDF.

#include "invoice/pdf/block.h"

#include <QByteArray>
#include <QSizeF>

#include <memory>

class QSvgRenderer;

namespace lyra::pdf {

class SvgBlock : public Block {
public:
    // Throws LayoutError when `svg` does not parse.
    explicit SvgBlock(const QByteArray &svg);
    ~SvgBlock() override;

    qreal intrinsicWidth() const override { return m_natural.width(); }
    QSizeF measure(qreal width) const override;
    void paint(QPainter &painter, const QSizeF &size) const override;

private:
    std::unique_ptr<QSvgRenderer> m_renderer;
    QSizeF m_natural;
};

} // namespace lyra::pdf
