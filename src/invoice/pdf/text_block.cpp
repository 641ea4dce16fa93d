#include "invoice/pdf/text_block.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTextOption>

namespace lyra::pdf {

namespace {

constexpr qreal kUnbounded = 1e5; // times kScale stays within QFixed's range

// Text is laid out in the toolkit's own pixels, whose size follows the
// screen's logical resolution (as QFont resolves point sizes without a
// device). Scaling the point size by 72 / that resolution makes one pixel one
// point. (Laying out against a 72 dpi paint device would be simpler, but
// QFont then drops the letter spacing.)
qreal pointScale()
{
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi))
        return 72.0 / 96;
    const QScreen *screen = QGuiApplication::primaryScreen();
    return 72.0 / (screen ? qRound(screen->logicalDotsPerInchY()) : 100);
}

// The font engine rounds pixel sizes to whole pixels (8.2 would become 8), so
// text is laid out kScale times larger and painted scaled down.
constexpr qreal kScale = 100;

QFont layoutFont(QFont font)
{
    font.setPointSizeF(font.pointSizeF() * kScale * pointScale());
    if (font.letterSpacingType() == QFont::AbsoluteSpacing)
        font.setLetterSpacing(QFont::AbsoluteSpacing, font.letterSpacing() * kScale);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace

TextBlock::TextBlock(const QString &text, const QFont &font, Qt::Alignment alignment)
    : m_text(text)
    , m_font(font)
    , m_layoutFont(layoutFont(font))
    , m_alignment(alignment)
{
    // QTextLayout breaks lines at U+2028, not at "\n".
    m_text.replace(QLatin1Char('\n'), QChar::LineSeparator);
}

const TextBlock::Laid &TextBlock::laidOut(qreal lineWidth) const
{
    Laid &slot = lineWidth >= kUnbounded ? m_unbounded : m_last;
    if (slot.layout && qAbs(slot.lineWidth - lineWidth) < kEpsilon)
        return slot;

    slot.lineWidth = lineWidth;
    slot.layout = std::make_unique<QTextLayout>(m_text, m_layoutFont);
    QTextOption option(m_alignment | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    option.setTabStopDistance(m_tabStop * kScale);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    slot.layout->setTextOption(option);
    slot.layout->setCacheEnabled(true);

    slot.widest = 0;
    qreal y = 0;
    slot.layout->beginLayout();
    for (QTextLine line = slot.layout->createLine(); line.isValid(); line = slot.layout->createLine()) {
        line.setLineWidth(lineWidth * kScale);
        line.setPosition(QPointF(0, y));
        // Font ascent plus descent, unrounded (QTextLine rounds its height up).
        y += line.ascent() + line.descent();
        slot.widest = qMax(slot.widest, line.naturalTextWidth() / kScale);
    }
    slot.layout->endLayout();
    slot.height = y / kScale;
    return slot;
}

qreal TextBlock::intrinsicWidth() const
{
    return laidOut(kUnbounded).widest;
}

QSizeF TextBlock::measure(qreal width) const
{
    const qreal natural = intrinsicWidth();
    if (natural <= width + kEpsilon) {
        const Laid &laid = laidOut(kUnbounded);
        return {m_fillWidth ? width : natural, laid.height};
    }
    const Laid &laid = laidOut(width);
    return {m_fillWidth ? width : qMin(laid.widest, width), laid.height};
}

void TextBlock::paint(QPainter &painter, const QSizeF &size) const
{
    // Lay out again at the painted width, so the lines align within it; a
    // hair of slack keeps the line breaks found when measuring.
    const qreal natural = intrinsicWidth();
    const qreal lineWidth = natural <= size.width() + kEpsilon ? qMax(size.width(), natural) + kEpsilon
                                                               : size.width() + kEpsilon;
    const Laid &laid = laidOut(lineWidth);
    painter.save();
    painter.scale(1 / kScale, 1 / kScale);
    painter.setPen(Qt::black);
    laid.layout->draw(&painter, QPointF(0, 0));
    painter.restore();
}

} // namespace lyra::pdf
