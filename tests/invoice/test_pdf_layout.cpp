// The layout engine: measuring text and tables, splitting, and the paginator.

#include "invoice/assets.h"
#include "invoice/invoice_assets.h"
#include "invoice/pdf/box_block.h"
#include "invoice/pdf/column_block.h"
#include "invoice/pdf/gap_block.h"
#include "invoice/pdf/paginator.h"
#include "invoice/pdf/row_block.h"
#include "invoice/pdf/table_block.h"
#include "invoice/pdf/text_block.h"

#include <QTest>

using namespace lyra::pdf;

namespace {

// A named block of a fixed height that the paginator cannot split.
BlockPtr fixed(const QString &name, qreal height)
{
    // A width of 10 fits well inside the 100 pt test pages, so only the heights decide where
    // blocks land.
    auto box = std::make_shared<BoxBlock>(10, height);
    box->setName(name);
    return box;
}

// A splittable column of named fixed blocks: "C[a:30 b:30]".
BlockPtr column(const QString &name, QList<std::pair<QString, qreal>> items)
{
    auto col = std::make_shared<ColumnBlock>();
    for (const auto &[itemName, h] : items)
        col->add(fixed(itemName, h));
    // Without this flag the paginator would move the column whole, like a fixed block. The rows
    // that split between items depend on it.
    col->setSplittable(true);
    col->setName(name);
    return col;
}

// Pages as "a b | c": the names of the fixed blocks placed on each page.
QString describe(const QList<Page> &pages)
{
    QStringList out;
    for (const Page &page : pages) {
        QStringList names;
        for (const Placement &p : page) {
            // A column placed on a page, whole or as one part of a split, is listed by its items,
            // so the result shows which items went to which page. For example, fixed a followed by
            // a column split after c1 gives "a c1 | c2 c3". Any other block is listed by its own
            // name.
            if (auto col = std::dynamic_pointer_cast<const ColumnBlock>(p.block)) {
                for (const BlockPtr &item : col->items())
                    names << item->name();
            } else {
                names << p.block->name();
            }
        }
        out << names.join(QLatin1Char(' '));
    }
    return out.join(QStringLiteral(" | "));
}

} // namespace

class TestPdfLayout : public QObject {
    Q_OBJECT

private:
    QFont m_regular;

    // Copy of the loaded regular family at the given point size, with absolute letter spacing of
    // -0.2 pt unless told otherwise.
    QFont regular(qreal size, qreal spacing = -0.2) const
    {
        QFont f = m_regular;
        f.setPointSizeF(size);
        f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
        return f;
    }

private slots:
    void initTestCase()
    {
        // The font comes from the invoice assets, so measurements use the same face the expected
        // widths and heights assume.
        const auto assets = lyra::invoice::loadInvoiceAssets(lyra::invoice::assetsDirectory());
        m_regular = QFont(assets.regularFamily);
    }

    void textLineCount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("lines");
        QTest::addRow("one line") << QStringLiteral("Итого с НДС:") << 400.0 << 1;
        QTest::addRow("explicit break") << QStringLiteral("«ЛИРА-ЭНЕРГО»\nАдрес") << 400.0 << 2;
        // A trailing newline counts as one more, empty line, so "a\nb\n" measures as three lines.
        QTest::addRow("trailing break ends with an empty line") << QStringLiteral("a\nb\n") << 400.0 << 3;
        // Thirty words, each with a trailing space. The expected 10 lines means three words per
        // line at 90 pt.
        QTest::addRow("wraps at its width") << QStringLiteral("слово ").repeated(30) << 90.0 << 10;
        // Sixty digits without a space. Cutting them at 60 pt gives 5 lines, about 12 characters
        // each.
        QTest::addRow("a word longer than the width is cut")
            << QStringLiteral("30101810600000000786").repeated(3) << 60.0 << 5;
    }

    void textLineCount()
    {
        QFETCH(QString, text);
        QFETCH(qreal, width);
        QFETCH(int, lines);
        const TextBlock block(text, regular(9));
        // The height of a one-character text serves as the line height. Dividing the block's
        // height by it and rounding gives the line count, which assumes all lines are equally
        // tall.
        const qreal lineHeight = TextBlock(QStringLiteral("x"), regular(9)).measure(1000).height();
        const QSizeF size = block.measure(width);
        // Wrapped text must never report more than the width offered; kEpsilon only absorbs
        // floating-point rounding.
        QVERIFY2(size.width() <= width + kEpsilon, qPrintable(QString::number(size.width())));
        QCOMPARE(qRound(size.height() / lineHeight), lines);
    }

    void letterSpacingNarrowsText()
    {
        // -0.2 pt after the characters: a text of n characters is about 0.2 n
        // narrower (the spacing must survive the conversion to points).
        const QString text = QStringLiteral(" ФИЛИАЛ \"САНКТ-ПЕТЕРБУРГСКИЙ\" АО \"АЛЬФА-БАНК\" Г.");
        const qreal plain = TextBlock(text, regular(9, 0)).intrinsicWidth();
        const qreal tight = TextBlock(text, regular(9, -0.2)).intrinsicWidth();
        // The text has 48 characters, so the narrowing must lie between 8.64 and 9.61 pt. The
        // lower bound of 0.18 per character leaves room for rounding in the font metrics.
        QVERIFY2(plain - tight > 0.18 * text.size() && plain - tight < 0.2 * text.size() + 0.01,
                 qPrintable(QStringLiteral("%1 -> %2").arg(plain).arg(tight)));
        // Font sizes are points: 9 pt Liberation Sans is about 1.1 x 9 pt high.
        const qreal height = TextBlock(text, regular(9)).measure(1000).height();
        QVERIFY2(height > 9.5 && height < 10.6, qPrintable(QString::number(height)));
        // And it fits the 245 pt bank cell on one line.
        QVERIFY(tight < 245);
    }

    void trailingSpacesCount()
    {
        // "1 250,00  " right-aligned keeps two spaces from the border.
        const qreal bare = TextBlock(QStringLiteral("1 250,00"), regular(8.2)).intrinsicWidth();
        const qreal spaced = TextBlock(QStringLiteral("1 250,00  "), regular(8.2)).intrinsicWidth();
        // Trailing spaces are measured, not trimmed: two spaces at 8.2 pt add more than 3 pt.
        QVERIFY(spaced - bare > 3);
    }

    void tableColumnWidths_data()
    {
        QTest::addColumn<QList<std::optional<qreal>>>("numbers");
        QTest::addColumn<int>("widths");
        QTest::addColumn<qreal>("offered");
        QTest::addColumn<QList<qreal>>("expected");
        const std::optional<qreal> none;
        // With Shares each number is a share of the offered width. The six numbers sum to 184 and
        // 184 is offered, so each column gets exactly its number.
        QTest::addRow("shares of the width") << QList<std::optional<qreal>>{14, 70, 25, 25, 25, 25}
                                             << int(TableBlock::Widths::Shares) << 184.0
                                             << QList<qreal>{14, 70, 25, 25, 25, 25};
        // The unnumbered column gets its content width, 8 here. The remaining 868 - 8 = 860 is
        // shared 50:380, giving 860 × 50 / 430 = 100 and 860 × 380 / 430 = 760.
        QTest::addRow("unnumbered column counts its content")
            << QList<std::optional<qreal>>{50, none, 380} << int(TableBlock::Widths::Shares) << 868.0
            << QList<qreal>{100, 8, 760};
        // With Points the numbers are absolute widths, and 481.89 offered changes nothing.
        QTest::addRow("points ignore the width offered")
            << QList<std::optional<qreal>>{122.5, 122.5} << int(TableBlock::Widths::Points) << 481.89
            << QList<qreal>{122.5, 122.5};
    }

    void tableColumnWidths()
    {
        QFETCH(QList<std::optional<qreal>>, numbers);
        QFETCH(int, widths);
        QFETCH(qreal, offered);
        QFETCH(QList<qreal>, expected);
        TableBlock table(numbers, TableBlock::Widths(widths), true);
        // The middle cells are 4 pt spacers (the widest sets the column).
        QList<BlockPtr> cells;
        // One 4 × 5 cell per column, so each unnumbered column is sized by that cell alone.
        for (qsizetype c = 0; c < numbers.size(); ++c)
            cells << std::make_shared<BoxBlock>(4, 5);
        table.addRow(cells);
        const QList<qreal> got = table.columnWidths(offered);
        QCOMPARE(got.size(), expected.size());
        for (qsizetype i = 0; i < got.size(); ++i)
            QVERIFY2(qAbs(got[i] - expected[i]) < 1e-6, qPrintable(QStringLiteral("column %1: %2").arg(i).arg(got[i])));
    }

    void rowHeightIsTallestCellAndCellsCentre()
    {
        // A long name makes its row taller than the short cells beside it.
        TableBlock table({14, 70}, TableBlock::Widths::Shares, true, TableBlock::VAlign::Center);
        auto name = std::make_shared<TextBlock>(QStringLiteral("длинное наименование ").repeated(8), regular(8.2));
        table.addRow({std::make_shared<TextBlock>(QStringLiteral("1"), regular(8.2)), name});
        const QList<qreal> widths = table.columnWidths(168);
        // The row is exactly as tall as the name measured at its own column's width. This shows
        // that each cell is measured at the width of its column.
        QCOMPARE(table.rowHeights(168).value(0), name->measure(widths[1]).height());
        // The name wraps to more than three lines, so the row is much taller than the one-line
        // cell beside it.
        QVERIFY(table.rowHeights(168).value(0) > 3 * TextBlock(QStringLiteral("1"), regular(8.2)).measure(100).height());
    }

    void splitTableKeepsColumnWidths()
    {
        // The widest cell of the unnumbered column lies in the rows that move
        // on; both parts must still line up with the whole table.
        TableBlock table({40, std::nullopt}, TableBlock::Widths::Shares, true);
        for (int r = 0; r < 6; ++r)
            table.addRow({std::make_shared<BoxBlock>(1, 10), std::make_shared<BoxBlock>(r == 5 ? 60 : 5, 10)});
        table.setSplittable(true);
        // 200 pt wide with 35 pt of height left. Each row is 10 pt tall, so three rows (30 pt) fit
        // and a fourth would need 40.
        const Split parts = table.split(200, 35);
        QVERIFY(parts.first && parts.rest);
        auto first = std::static_pointer_cast<const TableBlock>(parts.first);
        auto rest = std::static_pointer_cast<const TableBlock>(parts.rest);
        QCOMPARE(first->rowCount(), 3);
        QCOMPARE(rest->rowCount(), 3);
        // If each part sized its own columns, the first part would lack the 60 pt cell of row 5
        // and give the unnumbered column a narrower width. The two parts would then no longer line
        // up.
        QCOMPARE(first->columnWidths(200), table.columnWidths(200));
        QCOMPARE(rest->columnWidths(200), table.columnWidths(200));
    }

    void rowFillTakesTheRest()
    {
        // The logo's place: the width left after a 40 pt gap and the address.
        RowBlock row;
        auto fill = std::make_shared<ColumnBlock>();
        fill->add(std::make_shared<BoxBlock>(std::nullopt, 30));
        // true makes this column the fill item, which takes the width the other items leave.
        row.add(fill, true);
        row.add(GapBlock::horizontal(40));
        row.add(std::make_shared<BoxBlock>(300, 20));
        // The fill gets 481.89 - 40 - 300 = 141.89. The row's height is that of its tallest item,
        // the 30 pt fill.
        QCOMPARE(row.measure(481.89), QSizeF(481.89, 30));
        // The fill has no width of its own, so the intrinsic width is 40 + 300 = 340.
        QCOMPARE(row.intrinsicWidth(), 340.0);
    }

    void paginate_data()
    {
        QTest::addColumn<QList<BlockPtr>>("flow");
        QTest::addColumn<QString>("pages");
        // Pages are 100 pt high.
        QTest::addRow("fits") << QList<BlockPtr>{fixed("a", 40), fixed("b", 60)} << "a b";
        // a (50) plus b (60) exceeds 100, so b starts page two. c (30) still fits after b: 60 + 30
        // = 90.
        QTest::addRow("moves whole") << QList<BlockPtr>{fixed("a", 50), fixed("b", 60), fixed("c", 30)}
                                     << "a | b c";
        // A gap is kept and moved whole at a page break, not dropped: a (95) leaves only 5 pt, so
        // the gap opens page two.
        QTest::addRow("gap moves whole") << QList<BlockPtr>{fixed("a", 95), fixed("gap", 10), fixed("b", 10)}
                                         << "a | gap b";
        // a leaves 50 pt. c1 fits (80 in all), but c2 would reach 110, so the column splits after
        // c1.
        QTest::addRow("column splits between items")
            << QList<BlockPtr>{fixed("a", 50), column("C", {{"c1", 30}, {"c2", 30}, {"c3", 30}})}
            << "a c1 | c2 c3";
        // Each 60 pt item needs a page to itself. c4 (20) joins c3 because 60 + 20 = 80.
        QTest::addRow("column continues over several pages")
            << QList<BlockPtr>{column("C", {{"c1", 60}, {"c2", 60}, {"c3", 60}, {"c4", 20}})}
            << "c1 | c2 | c3 c4";
        // a leaves 20 pt, too little for c1 (30). The whole column moves instead of leaving an
        // empty first part behind.
        QTest::addRow("column whose first item does not fit moves")
            << QList<BlockPtr>{fixed("a", 80), column("C", {{"c1", 30}, {"c2", 10}})} << "a | c1 c2";
    }

    void paginate()
    {
        QFETCH(QList<BlockPtr>, flow);
        QFETCH(QString, pages);
        // Pages of 100 × 100 pt, the size that all rows of paginate_data assume.
        QCOMPARE(describe(Paginator(QSizeF(100, 100)).paginate(flow)), pages);
    }

    void blockTallerThanAPageFails_data()
    {
        QTest::addColumn<QList<BlockPtr>>("flow");
        QTest::addRow("first on the page") << QList<BlockPtr>{fixed("terms", 150)};
        QTest::addRow("after other blocks") << QList<BlockPtr>{fixed("a", 30), fixed("terms", 101)};
        // The column itself fits nowhere, because its item c2 (120 pt) is taller than any page.
        QTest::addRow("inside a column") << QList<BlockPtr>{column("terms", {{"c1", 20}, {"c2", 120}})};
    }

    void blockTallerThanAPageFails()
    {
        QFETCH(QList<BlockPtr>, flow);
        try {
            Paginator(QSizeF(100, 100)).paginate(flow);
            QFAIL("no error");
        } catch (const LayoutError &e) {
            const QString message = QString::fromUtf8(e.what());
            QVERIFY2(message.contains(QStringLiteral("does not fit on an empty page")), qPrintable(message));
            // The error must name what cannot fit: the block "terms", or the item "c2" when the
            // failure lies inside a column.
            QVERIFY2(message.contains(QStringLiteral("terms")) || message.contains(QStringLiteral("c2")),
                     qPrintable(message));
        }
    }
};

QTEST_MAIN(TestPdfLayout)
#include "test_pdf_layout.moc"
