#pragma once
// The drawn status line of an invoice's sheet: a grey track, its passed part
// in the accent colour and three dots (formed, paid, shipped), the dot of the
// invoice's own status larger. stage 1, 2, 3 = formed, paid, shipped.

#include <QColor>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace lyra {

class StatusLinePainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int stage READ stage WRITE setStage NOTIFY stageChanged)

public:
    static constexpr qreal strokeWidth = 5;
    static constexpr qreal dotRadius = strokeWidth + 1.5;
    static constexpr qreal ownDotRadius = dotRadius + 2;

    struct Dot {
        QPointF centre;
        qreal radius;
        bool accent;
    };
    struct Geometry {
        QLineF accent;
        std::optional<QLineF> grey;
        QList<Dot> dots; // first, middle, last
    };
    // The line for a drawing area w wide and h high.
    static Geometry geometry(int stage, qreal w, qreal h);

    explicit StatusLinePainter(QQuickItem *parent = nullptr);

    int stage() const { return m_stage; }
    void setStage(int stage);

    void paint(QPainter *painter) override;

signals:
    void stageChanged();

private:
    int m_stage = 1;
};

} // namespace lyra
