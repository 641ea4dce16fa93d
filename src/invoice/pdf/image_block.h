#pragma once
// A raster picture of a given height, as wide as its aspect ratio makes it.

#include "invoice/pdf/block.h"

#include <QImage>

namespace lyra::pdf {

class ImageBlock : public Block {
public:
    ImageBlock(const QImage &image, qreal height);

    qreal intrinsicWidth() const override { return m_width; }
    QSizeF measure(qreal) const override { return {m_width, m_height}; }
    void paint(QPainter &painter, const QSizeF &size) const override;

private:
    QImage m_image;
    qreal m_height;
    qreal m_width;
};

} // namespace lyra::pdf
