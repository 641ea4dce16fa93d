#pragma once
// Writes laid-out pages as an A4 portrait PDF with QPdfWriter: 1 unit = 1 pt,
// fonts embedded as subsets, the flow's text area 2 cm from every edge.

#include "invoice/pdf/paginator.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSizeF>
#include <QString>

namespace lyra::pdf {

struct PageFormat {
    static constexpr qreal kPointsPerMm = 72.0 / 25.4;
    static constexpr qreal kWidth = 210 * kPointsPerMm;  // 595.28
    static constexpr qreal kHeight = 297 * kPointsPerMm; // 841.89
    static constexpr qreal kMargin = 20 * kPointsPerMm;  // 56.69
    static QSizeF textArea() { return {kWidth - 2 * kMargin, kHeight - 2 * kMargin}; }
};

// Paginates `flow` (throws LayoutError) and writes the pages.
QByteArray writePdf(const QList<BlockPtr> &flow, const QString &title = QString());
QByteArray writePages(const QList<Page> &pages, const QString &title = QString());

// Rewrites the document's creation date (which the writer takes from the
// clock) in place, so that equal input gives equal bytes. The date keeps its
// length, so no offset in the file moves. Returns false when none is found.
bool setCreationDate(QByteArray &pdf, const QDateTime &time);

} // namespace lyra::pdf
