/*
 * Wraps an SVG renderer. The natural size, taken from the view box or else the default size, fixes
 * the aspect ratio used by measure and paint.
 */
#include "invoice/pdf/svg_block.h"

#include <QPainter>
#include <QSvgRenderer>

namespace lyra::pdf {

SvgBlock::SvgBlock(const QByteArray &svg)
    : m_renderer(std::make_unique<QSvgRenderer>(svg))
{
    if (!m_renderer->isValid())
        throw LayoutError("the SVG drawing does not parse");
    const QRectF box = m_renderer->viewBoxF();
    m_natural = box.isEmpty() ? QSizeF(m_renderer->defaultSize()) : box.size();
    // Rejecting an empty natural size keeps measure from dividing by a zero width.
    if (m_natural.isEmpty())
        throw LayoutError("the SVG drawing has no size");
}

SvgBlock::~SvgBlock() = default;

QSizeF SvgBlock::measure(qreal width) const
{
    // Example: a natural size of 200×100 at width 300 gives height 150.
    return {width, width * m_natural.height() / m_natural.width()};
}

void SvgBlock::paint(QPainter &painter, const QSizeF &size) const
{
    const QSizeF drawn = m_natural.scaled(size, Qt::KeepAspectRatio);
    m_renderer->render(&painter, QRectF(QPointF(0, 0), drawn));
}

} // namespace lyra::pdf
