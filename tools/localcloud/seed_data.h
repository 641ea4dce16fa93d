#pragma once
// The demo price list: a few thousand electrical items in the supplier's
// sixteen columns, the same every time.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace lyra::localcloud {

class SeedData {
public:
    static QByteArray priceList(int items = 3000);
    static QString priceListDate() { return QStringLiteral("01.12.2026"); }
    // One CSV cell, quoted when it holds a comma, a quote or a line end.
    static QString csvCell(const QString &text);
    static QStringList header();
};

} // namespace lyra::localcloud
