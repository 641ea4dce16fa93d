/*
 * Turns a block flow into PDF bytes. writePdf paginates into the A4 text area, and writePages
 * paints each placement shifted by the page margin, so one unit is one point. setCreationDate
 * patches the date in the finished bytes without changing their length.
 */
#include "invoice/pdf/pdf_writer.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace lyra::pdf {

QByteArray writePdf(const QList<BlockPtr> &flow, const QString &title)
{
    return writePages(Paginator(PageFormat::textArea()).paginate(flow), title);
}

QByteArray writePages(const QList<Page> &pages, const QString &title)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // A resolution of 72 with zero page margins makes painter units equal points measured from
        // the paper's corner, so kMargin is added by hand below.
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                         QPageLayout::Point));
        if (!title.isEmpty())
            writer.setTitle(title);
        QPainter painter;
        if (!painter.begin(&writer))
            throw LayoutError("the PDF writer cannot start");
        painter.setRenderHint(QPainter::Antialiasing);
        for (qsizetype p = 0; p < pages.size(); ++p) {
            // The writer begins with one page, so only the later pages need newPage.
            if (p > 0)
                writer.newPage();
            for (const Placement &placed : pages[p]) {
                painter.save();
                painter.translate(PageFormat::kMargin + placed.position.x(), PageFormat::kMargin + placed.position.y());
                paintBlock(painter, *placed.block, placed.size);
                painter.restore();
            }
        }
        painter.end();
    }
    return bytes;
}

bool setCreationDate(QByteArray &pdf, const QDateTime &time)
{
    const QByteArray key = "/CreationDate (D:";
    const qsizetype start = pdf.indexOf(key);
    if (start < 0)
        return false;
    const qsizetype from = start + key.size();
    const qsizetype end = pdf.indexOf(')', from);
    if (end < 0)
        return false;
    // The writer ends the date with "Z" or with an offset "+HH'mm'"; write
    // the same form in UTC.
    QByteArray date = time.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    // A 15-character field is the 14 date digits plus "Z". Any other length gets the offset form,
    // 21 characters, and the size check below rejects a field of any other length.
    date += end - from == 15 ? QByteArray("Z") : QByteArray("+00'00'");
    if (date.size() != end - from)
        return false;
    pdf.replace(from, date.size(), date);
    return true;
}

} // namespace lyra::pdf
