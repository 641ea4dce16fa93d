#pragma once
// A paragraph in one font: wraps at the width it is given, honours explicit
// line breaks ("\n") and tab characters, aligns each line left, centred or
// right. Trailing spaces count, so "1 234,00  " keeps its gap from a border.

#include "invoice/pdf/block.h"

#include <QFont>
#include <QTextLayout>

#include <memory>

namespace lyra::pdf {

class TextBlock : public Block {
public:
    // `font` sizes and letter spacing are in points.
    TextBlock(const QString &text, const QFont &font, Qt::Alignment alignment = Qt::AlignLeft);

    // Take all the width offered instead of the widest line's (so a centred
    // heading is centred across its column).
    void setFillWidth(bool fill) { m_fillWidth = fill; }
    // Distance between tab stops, in points.
    void setTabStop(qreal distance) { m_tabStop = distance; }

    QString text() const { return m_text; }
    QFont font() const { return m_font; }
    Qt::Alignment alignment() const { return m_alignment; }

    qreal intrinsicWidth() const override;
    QSizeF measure(qreal width) const override;
    void paint(QPainter &painter, const QSizeF &size) const override;

private:
    struct Laid {
        qreal lineWidth = -1;
        std::unique_ptr<QTextLayout> layout;
        qreal widest = 0;
        qreal height = 0;
    };
    const Laid &laidOut(qreal lineWidth) const;

    QString m_text;
    QFont m_font;
    QFont m_layoutFont;
    Qt::Alignment m_alignment;
    bool m_fillWidth = false;
    qreal m_tabStop = 12;
    // Layouts are costly: keep the unbounded one and the last one asked for.
    mutable Laid m_unbounded;
    mutable Laid m_last;
};

} // namespace lyra::pdf
