/*
 * Keeps a picture at a fixed height, with its width derived from the aspect ratio. paint fits that
 * size centred into whatever box it is given.
 */
#include "invoice/pdf/image_block.h"

#include <QPainter>

namespace lyra::pdf {

ImageBlock::ImageBlock(const QImage &image, qreal height)
    : m_image(image)
    , m_height(height)
    , m_width(image.height() > 0 ? height * image.width() / image.height() : 0)
{
}

void ImageBlock::paint(QPainter &painter, const QSizeF &size) const
{
    // Centred in its box, aspect ratio kept.
    const QSizeF drawn = QSizeF(m_width, m_height).scaled(size, Qt::KeepAspectRatio);
    const QPointF at((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2);
    painter.drawImage(QRectF(at, drawn), m_image);
}

} // namespace lyra::pdf
