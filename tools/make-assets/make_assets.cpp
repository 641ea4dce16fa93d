// Draws the project's own pictures into an assets folder:
//   logo/GK_LYRA_ENERGY.svg  the supplier's wordmark (outlined text, no font needed)
//   images/pechat.png        a round company seal
//   images/podpis.png        a handwritten-looking signature on a transparent ground
//   images/Cart_empty2.png   an empty cart
//   images/invoice_empty.png an empty document list
//   icons/pdf-3.png          a monochrome PDF file icon (tinted by the screens)
//   logo/lyra_logo.png       the product logo, wide
// Everything is deterministic (fixed seeds), so running it twice gives the same files.
//
// Usage: make-assets ASSETS_DIR   (fonts must already be in ASSETS_DIR/fonts)

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTextStream>
#include <QtMath>

#include <cstdio>

namespace {

// These are the same colours as the hex fills #008F86 and #005F59 written into the SVG.
const QColor teal(0x00, 0x8F, 0x86);
const QColor darkTeal(0x00, 0x5F, 0x59);
// ink colours the seal and penInk the signature. inkOnly makes each the single colour of its
// picture.
const QColor ink(22, 52, 160);
const QColor penInk(18, 28, 110);

// Set in main from the loaded regular font before any picture is drawn. font() builds every face
// from this family.
QString g_family;

// The pixel size is rounded to whole pixels. Hinting is off so outlines do not depend on the
// platform's hinter. Spacing is in absolute pixels between characters, negative to tighten.
QFont font(qreal pixelSize, bool bold, qreal spacing = 0)
{
    QFont f(g_family);
    f.setPixelSize(qRound(pixelSize));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    if (spacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return f;
}

// Writes at most two decimals with trailing zeros removed: 12.50 becomes 12.5 and 3.00 becomes 3.
// A tiny negative such as -0.001 first becomes "-0.00", then "-0", and is returned as "0".
QString num(qreal v)
{
    QString s = QString::number(v, 'f', 2);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

// Emits absolute M, L and C commands. A cubic is one CurveToElement for the first control point
// followed by two data elements, which this case reads and skips. closeSubpath already adds a
// LineTo back to the start, so no Z is needed.
QString svgPath(const QPainterPath &path)
{
    QString d;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            d += QStringLiteral("M%1 %2").arg(num(e.x), num(e.y));
            break;
        case QPainterPath::LineToElement:
            d += QStringLiteral("L%1 %2").arg(num(e.x), num(e.y));
            break;
        case QPainterPath::CurveToElement: {
            const auto c2 = path.elementAt(i + 1);
            const auto to = path.elementAt(i + 2);
            d += QStringLiteral("C%1 %2 %3 %4 %5 %6")
                     .arg(num(e.x), num(e.y), num(c2.x), num(c2.y), num(to.x), num(to.y));
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    return d;
}

// The emblem shared by both logos: a teal disc with a white lightning bolt
// and an arc like a lyre's frame, in a 52 x 52 box.
QPainterPath emblemDisc()
{
    // All three emblem shapes live in this 52-unit space. drawEmblem scales them to any box, and
    // the SVG uses them unscaled inside a one-unit offset.
    QPainterPath p;
    p.addEllipse(QRectF(0, 0, 52, 52));
    return p;
}

QPainterPath emblemBolt()
{
    QPainterPath p;
    // The bolt's six corners run from the top tip down to the lower tip at (20.5, 45) and back up.
    // closeSubpath joins the last corner to the first.
    p.moveTo(29.5, 7);
    p.lineTo(15, 29);
    p.lineTo(24.5, 29);
    p.lineTo(20.5, 45);
    p.lineTo(37, 21.5);
    p.lineTo(27.5, 21.5);
    p.closeSubpath();
    return p;
}

QPainterPath emblemArcs()
{
    // Two arcs open at the top, stroked white: the lyre's arms.
    QPainterPath p;
    // The two arms mirror each other about x = 26 and meet at (26, 46), near the bottom of the
    // disc.
    p.moveTo(10, 14);
    p.cubicTo(4, 30, 14, 44, 26, 46);
    p.moveTo(42, 14);
    p.cubicTo(48, 30, 38, 44, 26, 46);
    return p;
}

bool writeLogoSvg(const QString &file)
{
    // Text as outlines, so the drawing looks the same on every machine.
    QPainterPath small;
    // addText puts the baseline at y = 0, so both lines are moved into place afterwards by their
    // bounding boxes.
    small.addText(0, 0, font(10.5, true, 1.6), QStringLiteral("ГРУППА КОМПАНИЙ"));
    QPainterPath big;
    big.addText(0, 0, font(25, true, -0.4), QStringLiteral("ЛИРА-ЭНЕРГО"));

    const qreal textX = 62;
    const QRectF bigBox = big.boundingRect();
    const QRectF smallBox = small.boundingRect();
    // The big line starts at x = 62 with its lowest point at y = 47, inside the 54-high picture.
    big.translate(textX - bigBox.left(), 47 - bigBox.bottom());
    // The small line spans the same width as the big one.
    const qreal scaleX = bigBox.width() / smallBox.width();
    // Applied from the last step back: the small box's bottom-left goes to the origin, is
    // stretched by scaleX, then lands at (62, 17).
    QTransform t;
    t.translate(textX, 17);
    t.scale(scaleX, 1);
    t.translate(-smallBox.left(), -smallBox.bottom());
    small = t.map(small);

    // bigBox was measured before the translate, and its width is unchanged by it. The picture ends
    // 2 units after the big line.
    const qreal width = textX + bigBox.width() + 2;
    QPainterPath stroke = emblemArcs();
    QString svg;
    QTextStream out(&svg);
    // The emblem group is offset by one unit so the 52-unit disc sits inside the 54-high view. The
    // 1.2-unit rule at y = 22.2 starts at x = 62 and is as wide as the big line.
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << num(width)
        << "\" height=\"54\" viewBox=\"0 0 " << num(width) << " 54\">\n"
        << "  <title>ГК ЛИРА-ЭНЕРГО</title>\n"
        << "  <g transform=\"translate(1 1)\">\n"
        << "    <path fill=\"#008F86\" d=\"" << svgPath(emblemDisc()) << "\"/>\n"
        << "    <path fill=\"none\" stroke=\"#FFFFFF\" stroke-width=\"2.6\" stroke-linecap=\"round\" d=\""
        << svgPath(stroke) << "\"/>\n"
        << "    <path fill=\"#FFFFFF\" d=\"" << svgPath(emblemBolt()) << "\"/>\n"
        << "  </g>\n"
        << "  <path fill=\"#005F59\" d=\"" << svgPath(small) << "\"/>\n"
        << "  <path fill=\"#008F86\" d=\"" << svgPath(big) << "\"/>\n"
        << "  <rect x=\"" << num(textX) << "\" y=\"22.2\" width=\"" << num(bigBox.width())
        << "\" height=\"1.2\" fill=\"#008F86\"/>\n"
        << "</svg>\n";
    // The stream buffers its text, so it is flushed before svg is read.
    out.flush();
    QFile f(file);
    // A false return here makes main skip every PNG step.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(svg.toUtf8());
    return true;
}

// Scales the 52-unit shapes to box, the stroke width included. Draws disc, arcs, then bolt, the
// same order as the SVG, so the bolt lies over the arcs. save and restore keep the caller's
// transform, pen and brush.
void drawEmblem(QPainter &p, const QRectF &box)
{
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / 52.0, box.height() / 52.0);
    p.setPen(Qt::NoPen);
    p.setBrush(teal);
    p.drawPath(emblemDisc());
    QPen arcPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap);
    p.setPen(arcPen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(emblemArcs());
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(emblemBolt());
    p.restore();
}

QImage canvas(int w, int h)
{
    // Every picture starts fully transparent, so only drawn pixels have any alpha.
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Rim text: characters spread evenly over the whole circle, upright outwards.
void drawRimText(QPainter &p, QPointF centre, qreal radius, const QString &text, const QFont &f)
{
    // Spreads the free length evenly after each character. The free length is the circumference
    // minus the text's advance: on radius 131 (about 823) with 600 units of glyphs in 50
    // characters, each gap grows by about 4.5.
    QFontMetricsF fm(f);
    qreal total = 0;
    for (QChar c : text)
        total += fm.horizontalAdvance(c);
    const qreal extra = (2 * M_PI * radius - total) / text.size();
    qreal along = 0;
    p.setFont(f);
    for (QChar c : text) {
        const qreal w = fm.horizontalAdvance(c);
        // The arc length to the character's centre becomes an angle in degrees, and the -100
        // offset sets where the text begins. Each glyph is drawn with its baseline at distance
        // radius from the centre, then turned into place.
        const qreal angle = (along + w / 2) / radius * 180.0 / M_PI;
        p.save();
        p.translate(centre);
        p.rotate(angle - 100);
        p.drawText(QPointF(-w / 2, -radius), QString(c));
        p.restore();
        along += w + extra;
    }
}

// One ink colour everywhere, the shape in the alpha channel only: the
// colour plane then costs next to nothing in a PDF.
QImage inkOnly(const QImage &drawn, const QColor &colour)
{
    // Non-premultiplied ARGB lets the colour be replaced while every pixel keeps its alpha.
    // Antialiased edges keep their coverage in the single ink colour.
    QImage img = drawn.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            line[x] = qRgba(colour.red(), colour.green(), colour.blue(), qAlpha(line[x]));
    }
    return img;
}

// Ink never lies evenly: thin it in soft random patches.
void wearInk(QImage &img, quint32 seed, int strength)
{
    QRandomGenerator rng(seed);
    // A noise mask at a quarter of the size, one random grey per cell from the fixed seed, is
    // scaled up smoothly into soft patches.
    QImage mask(img.width() / 4 + 1, img.height() / 4 + 1, QImage::Format_Grayscale8);
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            mask.setPixel(x, y, qRgb(0, 0, 0) | (rng.bounded(256) * 0x010101u));
    mask = mask.scaled(img.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        const uchar *m = mask.constScanLine(y);
        for (int x = 0; x < img.width(); ++x) {
            // Only mask values above 150 thin the ink. With strength 90, the brightest value 255
            // cuts 105 × 90 / 105 = 90, leaving alpha × 165 / 255, about 65 percent.
            const int cut = qMax(0, int(m[x]) - 150) * strength / 105;
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), qAlpha(line[x]) * (255 - cut) / 255);
        }
    }
}

QImage stamp()
{
    // Drawn on a 360 grid, stored at 300 px (about 240 dpi at 90 pt).
    const int size = 360;
    QImage img = canvas(300, 300);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The painter maps the 360 grid onto the 300 px image, so all coordinates below are on that
    // grid, centred at (180, 180).
    p.scale(300.0 / size, 300.0 / size);
    const QPointF c(size / 2.0, size / 2.0);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 6));
    // The heavy outer ring is at 170 and the thin ones at 161 and 118. The rim text at radius 131
    // runs between the two thin ones.
    p.drawEllipse(c, 170, 170);
    p.setPen(QPen(ink, 2));
    p.drawEllipse(c, 161, 161);
    p.drawEllipse(c, 118, 118);
    p.setPen(ink);
    // The text ends with a separator, so where its end meets its start on the full circle, the
    // join looks like any other separator.
    drawRimText(p, c, 131, QStringLiteral("ООО «ГРУППА КОМПАНИЙ «ЛИРА-ЭНЕРГО» • ИНН 7813046520 • "),
                font(21, true));
    // Centre: the company's short name between two stars, the town below.
    p.setPen(QPen(ink, 1.6));
    p.drawEllipse(c, 96, 96);
    p.setPen(ink);
    // Centres each line on x = 180 by its own advance. y is the baseline.
    auto centred = [&](qreal y, const QFont &f, const QString &text) {
        QFontMetricsF fm(f);
        p.setFont(f);
        p.drawText(QPointF(c.x() - fm.horizontalAdvance(text) / 2, y), text);
    };
    centred(132, font(14, false), QStringLiteral("г. Санкт-Петербург"));
    centred(196, font(58, true, -1), QStringLiteral("ГК"));
    centred(222, font(13, true), QStringLiteral("ОГРН 1027809214570"));
    centred(246, font(13, false), QStringLiteral("★ для документов ★"));
    p.end();
    // The seal becomes one colour first, then is worn with a fixed seed, so every run draws the
    // same picture.
    QImage inked = inkOnly(img, ink);
    wearInk(inked, 1204, 90);
    return inked;
}

QImage signature()
{
    QImage img = canvas(340, 170);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // A cursive line: loops along a slowly rising base, then a long flourish.
    QVector<QPointF> pts;
    // Over 900 steps the phase makes five full turns while x moves right by 218 and the base rises
    // by 26.
    const int n = 900;
    for (int i = 0; i <= n; ++i) {
        const qreal t = qreal(i) / n;
        const qreal loops = 5.0;
        const qreal phase = t * loops * 2 * M_PI;
        // The loop radius wobbles around 12. At the start it is up to 18 larger, fading to nothing
        // by t = 0.12.
        const qreal radius = 12 + 10 * qSin(t * 9.1) * qSin(t * 3.7 + 0.4) + (t < 0.12 ? 18 * (0.12 - t) / 0.12 : 0);
        // The loops are 0.7 times radius wide and 1.15 times tall, with slow sine drifts added to
        // both coordinates.
        const qreal x = 40 + 218 * t + 14 * qSin(t * 17) + radius * 0.7 * qCos(phase + M_PI / 2) * -1;
        const qreal y = 92 - 26 * t + radius * qSin(phase + M_PI / 2) * -1.15 + 6 * qSin(t * 13);
        pts.append(QPointF(x, y));
    }
    // The opening capital: a tall stroke with a return loop.
    QPainterPath capital;
    capital.moveTo(40, 120);
    capital.cubicTo(30, 70, 52, 22, 70, 26);
    capital.cubicTo(88, 30, 70, 70, 44, 74);
    capital.cubicTo(86, 68, 96, 102, 56, 112);
    // The flourish back under the name.
    QPainterPath flourish;
    // The flourish starts where the cursive line ends, so the two strokes join.
    flourish.moveTo(pts.last());
    flourish.cubicTo(QPointF(300, 40), QPointF(330, 110), QPointF(210, 128));
    flourish.cubicTo(QPointF(140, 138), QPointF(70, 140), QPointF(20, 134));

    auto strokeVarying = [&](const QVector<QPointF> &line, qreal base) {
        for (int i = 1; i < line.size(); ++i) {
            const qreal dx = line[i].x() - line[i - 1].x();
            const qreal dy = line[i].y() - line[i - 1].y();
            // Slower strokes leave more ink.
            const qreal speed = qSqrt(dx * dx + dy * dy);
            // A segment of length 0 draws at 1.35 × base and one of 2.2 or longer at 0.75 × base.
            // For base 3.0, widths run from 2.25 to 4.05.
            const qreal w = base * (1.35 - qMin(1.0, speed / 2.2) * 0.6);
            p.setPen(QPen(penInk, w, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(line[i - 1], line[i]);
        }
    };
    // Samples count + 1 points evenly by length, both ends included, so a curve can be drawn as
    // short straight segments of varying width.
    auto sample = [](const QPainterPath &path, int count) {
        QVector<QPointF> out;
        for (int i = 0; i <= count; ++i)
            out.append(path.pointAtPercent(qreal(i) / count));
        return out;
    };
    strokeVarying(sample(capital, 300), 3.4);
    strokeVarying(pts, 3.0);
    QVector<QPointF> fl = sample(flourish, 300);
    for (int i = 1; i < fl.size(); ++i) {
        // The flourish thins steadily from 3.2 towards about 0.8 at its end.
        const qreal t = qreal(i) / fl.size();
        p.setPen(QPen(penInk, 3.2 * (1.0 - 0.75 * t), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(fl[i - 1], fl[i]);
    }
    p.end();
    // The signature is only set to one colour and is not worn.
    return inkOnly(img, penInk);
}

// A pale disc behind the empty-state pictures, with radius 0.44 of the shorter side: 202.4 px on
// the 460 canvas.
void softDisc(QPainter &p, QSizeF size)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xEE, 0xF4, 0xF3));
    const qreal r = qMin(size.width(), size.height()) * 0.44;
    p.drawEllipse(QPointF(size.width() / 2, size.height() / 2), r, r);
}

QImage emptyCart()
{
    QImage img = canvas(460, 460);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    softDisc(p, img.size());
    // A 14 px pen with round caps and joins draws the handle and, later, the wheels.
    const QPen outline(teal, 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // Handle, then the basket.
    p.setPen(outline);
    p.setBrush(Qt::NoBrush);
    QPainterPath handle;
    handle.moveTo(88, 138);
    handle.lineTo(128, 138);
    handle.lineTo(170, 300);
    handle.lineTo(338, 300);
    p.drawPath(handle);
    QPainterPath basket;
    basket.moveTo(140, 180);
    basket.lineTo(372, 180);
    basket.lineTo(346, 266);
    basket.lineTo(162, 266);
    basket.closeSubpath();
    // The basket is filled white so the grid drawn next lies on a plain ground over the disc.
    p.setBrush(Qt::white);
    p.drawPath(basket);
    // Grid of the basket, thin.
    p.setPen(QPen(QColor(0x7F, 0xC7, 0xC2), 5, Qt::SolidLine, Qt::RoundCap));
    for (int i = 1; i < 4; ++i) {
        const qreal t = i / 4.0;
        // Each bar runs from a point t along the top edge (x 140 to 372) to the same t along the
        // bottom edge (x 162 to 346). At t = 0.5 that is x 256 to x 254.
        p.drawLine(QPointF(140 + 232 * t, 186), QPointF(162 + 184 * t, 260));
    }
    // The cross bar lies halfway between the basket's top at 180 and bottom at 266.
    p.drawLine(QPointF(152, 223), QPointF(359, 223));
    // Wheels.
    p.setPen(outline);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(192, 342), 20, 20);
    p.drawEllipse(QPointF(318, 342), 20, 20);
    // Three little dashes above the basket: nothing inside.
    p.setPen(QPen(QColor(0xCA, 0xCA, 0xCA), 9, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(226, 150), QPointF(218, 118));
    p.drawLine(QPointF(256, 146), QPointF(256, 108));
    p.drawLine(QPointF(286, 150), QPointF(294, 118));
    p.end();
    return img;
}

void documentShape(QPainter &p, const QRectF &r, const QColor &line, const QColor &fill)
{
    // The fold is 26 percent of the width: 44.2 px on a 170-wide page. The corner path draws the
    // flap's two inner edges.
    const qreal fold = r.width() * 0.26;
    QPainterPath page;
    page.moveTo(r.topLeft());
    page.lineTo(r.right() - fold, r.top());
    page.lineTo(r.right(), r.top() + fold);
    page.lineTo(r.bottomRight());
    page.lineTo(r.bottomLeft());
    page.closeSubpath();
    p.setPen(QPen(line, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(page);
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    p.setBrush(Qt::NoBrush);
    p.drawPath(corner);
}

QImage emptyInvoiceList()
{
    QImage img = canvas(460, 460);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    softDisc(p, img.size());
    // The grey page is drawn first, 52 px right of and 40 px above the teal page that then
    // overlaps it.
    documentShape(p, QRectF(170, 92, 170, 220), QColor(0xB5, 0xBE, 0xBD), QColor(0xF7, 0xF9, 0xF9));
    documentShape(p, QRectF(118, 132, 170, 220), teal, Qt::white);
    // Blank lines where the entries would be.
    p.setPen(QPen(QColor(0xCF, 0xD8, 0xD7), 9, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(146, 210 + 32 * i), QPointF(i == 3 ? 210 : 258, 210 + 32 * i));
    // A magnifier that found nothing.
    p.setPen(QPen(darkTeal, 14, Qt::SolidLine, Qt::RoundCap));
    // A mostly opaque white fill lets the lines under the lens show only faintly.
    p.setBrush(QColor(255, 255, 255, 210));
    p.drawEllipse(QPointF(306, 300), 44, 44);
    p.drawLine(QPointF(338, 332), QPointF(372, 366));
    p.end();
    return img;
}

QImage pdfIcon()
{
    // Black only: the screens tint it.
    QImage img = canvas(140, 140);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(22, 6, 96, 128);
    const qreal fold = 30;
    QPainterPath page;
    // Every corner except the folded one is rounded with radius 8, drawn as quadratic curves.
    page.moveTo(r.left() + 8, r.top());
    page.lineTo(r.right() - fold, r.top());
    page.lineTo(r.right(), r.top() + fold);
    page.lineTo(r.right(), r.bottom() - 8);
    page.quadTo(r.right(), r.bottom(), r.right() - 8, r.bottom());
    page.lineTo(r.left() + 8, r.bottom());
    page.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - 8);
    page.lineTo(r.left(), r.top() + 8);
    page.quadTo(r.left(), r.top(), r.left() + 8, r.top());
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPath(page);
    // Cut the fold and the letters out of the page.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    QPainterPath corner;
    // The cleared rectangle starts 5 px inside the fold line, which leaves a 5 px black border
    // along the flap's left and bottom edges.
    corner.moveTo(r.right() - fold + 5, r.top());
    corner.lineTo(r.right() - fold + 5, r.top() + fold - 5);
    corner.lineTo(r.right(), r.top() + fold - 5);
    corner.lineTo(r.right(), r.top());
    corner.closeSubpath();
    p.drawPath(corner);
    QPainterPath letters;
    const QFont f = font(34, true, -0.5);
    letters.addText(0, 0, f, QStringLiteral("PDF"));
    const QRectF lb = letters.boundingRect();
    // The letters are centred on the page horizontally with their lowest point at y = 100.
    letters.translate(r.center().x() - lb.center().x(), 100 - lb.bottom());
    p.drawPath(letters);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.end();
    return img;
}

QImage productLogo()
{
    QImage img = canvas(620, 160);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The emblem is scaled from 52 to 132 units, about 2.54 times.
    drawEmblem(p, QRectF(12, 14, 132, 132));
    QPainterPath lyra;
    lyra.addText(0, 0, font(92, true, -1), QStringLiteral("LYRA"));
    QRectF b = lyra.boundingRect();
    // Both words share a bottom line at y = 118. LYRA starts at x = 168, 24 px right of the
    // emblem's box.
    lyra.translate(168 - b.left(), 118 - b.bottom());
    p.setPen(Qt::NoPen);
    p.setBrush(teal);
    p.drawPath(lyra);
    QPainterPath order;
    order.addText(0, 0, font(52, false, 3), QStringLiteral("ORDER"));
    QRectF ob = order.boundingRect();
    // ORDER starts 18 px after the end of LYRA's measured width.
    order.translate(168 + b.width() + 18 - ob.left(), 118 - ob.bottom());
    p.setBrush(QColor(0x44, 0x4B, 0x4A));
    p.drawPath(order);
    p.end();
    return img;
}

bool save(const QImage &img, const QString &file)
{
    // On success the written path is printed to stdout. On failure a message goes to stderr, and
    // main's chain stops the remaining steps.
    if (!img.save(file, "PNG", 9)) {
        std::fprintf(stderr, "make-assets: cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // The application object must exist before fonts are registered or text is drawn.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-assets ASSETS_DIR\n");
        return 1;
    }
    // Folders are not created: the logo, images and icons subfolders must already exist, or the
    // writes fail.
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // Both font files must load. Only the regular file's family name is kept, and bold text comes
    // through setBold on that family.
    const int regular = QFontDatabase::addApplicationFont(dir.filePath(QStringLiteral("fonts/arial.ttf")));
    const int bold = QFontDatabase::addApplicationFont(dir.filePath(QStringLiteral("fonts/arial_bold.ttf")));
    if (regular < 0 || bold < 0) {
        std::fprintf(stderr, "make-assets: the fonts are missing in %s/fonts\n", argv[1]);
        return 1;
    }
    g_family = QFontDatabase::applicationFontFamilies(regular).value(0);

    // Each step runs only while all earlier ones succeeded. The first failure stops the rest and
    // makes the exit code 1.
    bool ok = writeLogoSvg(dir.filePath(QStringLiteral("logo/GK_LYRA_ENERGY.svg")));
    ok = ok && save(stamp(), dir.filePath(QStringLiteral("images/pechat.png")));
    ok = ok && save(signature(), dir.filePath(QStringLiteral("images/podpis.png")));
    ok = ok && save(emptyCart(), dir.filePath(QStringLiteral("images/Cart_empty2.png")));
    ok = ok && save(emptyInvoiceList(), dir.filePath(QStringLiteral("images/invoice_empty.png")));
    ok = ok && save(pdfIcon(), dir.filePath(QStringLiteral("icons/pdf-3.png")));
    ok = ok && save(productLogo(), dir.filePath(QStringLiteral("logo/lyra_logo.png")));
    return ok ? 0 : 1;
}
