/*
 * Computes and paints the three-stage status line. geometry() is static and depends only on stage
 * and size, so it can be checked without painting. paint() draws the grey track, then the accent
 * part over it, then the dots.
 */
#include "screens/status_line_painter.h"

#include <QPainter>

namespace lyra {

namespace {
const QColor accentColour(0x00, 0x8F, 0x86);
const QColor greyColour(0xCA, 0xCA, 0xCA);
} // namespace

StatusLinePainter::Geometry StatusLinePainter::geometry(int stage, qreal w, qreal h)
{
    // Shifts the line up by half the 5-unit stroke; the dots sit 0.5 higher still.
    const qreal y = h / 2 - 2.5;
    const qreal dotY = h / 2 - 3;
    // For w = 300: first = 56.5, middle = 160, last = 266.5 and end = 270.
    const qreal first = 30 + 20 + dotRadius;
    const qreal middle = w / 2 + 10;
    const qreal last = w - 30 - dotRadius + 3;
    const qreal end = w - 30;

    Geometry g;
    switch (stage) {
    case 2:
        g.accent = QLineF(30, y, middle, y);
        g.grey = QLineF(middle, y, end, y);
        break;
    case 3:
        g.accent = QLineF(30, y, end, y);
        break;
    // Any stage other than 2 or 3 is drawn as stage 1, and stage is reset so the dots match.
    default:
        stage = 1;
        g.accent = QLineF(30, y, 65, y);
        g.grey = QLineF(65, y, end, y);
        break;
    }
    const qreal xs[] = {first, middle, last};
    // For stage 2: the first dot is accent with radius 6.5, the middle dot is accent with radius
    // 8.5 as its own dot, and the last dot is grey with radius 6.5.
    for (int i = 0; i < 3; ++i)
        g.dots.append({QPointF(xs[i], dotY), i + 1 == stage ? ownDotRadius : dotRadius, i < stage});
    return g;
}

StatusLinePainter::StatusLinePainter(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void StatusLinePainter::setStage(int stage)
{
    if (m_stage == stage)
        return;
    m_stage = stage;
    emit stageChanged();
    // Schedules a repaint, since paint() reads m_stage.
    update();
}

void StatusLinePainter::paint(QPainter *painter)
{
    const Geometry g = geometry(m_stage, width(), height());
    painter->setRenderHint(QPainter::Antialiasing);
    // The grey track is drawn first, so the accent line covers it where they meet; stage 3 has no
    // grey track.
    if (g.grey) {
        painter->setPen(QPen(greyColour, strokeWidth, Qt::SolidLine, Qt::RoundCap));
        painter->drawLine(*g.grey);
    }
    painter->setPen(QPen(accentColour, strokeWidth, Qt::SolidLine, Qt::RoundCap));
    painter->drawLine(g.accent);
    // No pen, so the dots are filled without an outline.
    painter->setPen(Qt::NoPen);
    for (const Dot &dot : g.dots) {
        painter->setBrush(dot.accent ? accentColour : greyColour);
        painter->drawEllipse(dot.centre, dot.radius, dot.radius);
    }
}

} // namespace lyra
