// The invoice-offer as written: rendered, then read back with Qt PDF (and
// pdffonts for the embedded fonts).

#include "pdf_reader.h"

#include "invoice/assets.h"
#include "invoice/invoice_assets.h"
#include "invoice/invoice_document.h"
#include "invoice/invoice_error.h"
#include "invoice/pdf/pdf_writer.h"

#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using namespace lyra::invoice;

namespace {

// Pick-up text; the totals data pairs it with no delivery row.
const QString kPickUp = QStringLiteral("Самовывоз г.Москва 1я ул.Складская д.4");
// A delivery destination; with it the totals table gains a delivery row, even when the cost is
// zero.
const QString kDelivery = QStringLiteral("До ближайшего пункта выдачи по адресу — г. Тверь, ул. Советская, д. 5");
// Left margin in points, used as the expected left edge of text blocks and as the top offset of
// continued pages.
constexpr qreal kMargin = 56.69;

// Builds invoice arguments with `rows` identical cart rows. Item names are zero-padded to three
// digits, so for up to 999 rows no name is contained in another: "Изделие 001" does not occur
// inside "Изделие 010" as "Изделие 1" would inside "Изделие 10". This lets the tests count each
// row exactly once.
InvoiceArguments order(int rows)
{
    InvoiceArguments a;
    a.couponText = QStringLiteral("0");
    a.buyerLine = QStringLiteral("ООО «Ромашка», ИНН 7701234567, г. Москва, ул. Ленина, д. 1, тел: +7 999 123-45-67");
    a.deliveryText = kPickUp;
    a.deliveryCostText = QStringLiteral("0,00");
    a.totalText = QStringLiteral("7 500,00");
    a.vatText = QStringLiteral("1 250,00");
    a.amountInWords = QStringLiteral("Семь тысяч пятьсот рублей 00 копеек");
    a.dateText = QStringLiteral("05.03.2024");
    for (int i = 1; i <= rows; ++i) {
        a.cartRows.append({QString::number(i), QStringLiteral("Изделие %1").arg(i, 3, 10, QLatin1Char('0')),
                           QStringLiteral("2 шт"), QStringLiteral("1 250,00"), QStringLiteral("2 500,00"),
                           QStringLiteral("5 дней")});
    }
    // The line count shown in the summary follows the number of rows, so "Всего наименований 3"
    // for three rows.
    a.lineCountText = QString::number(rows);
    return a;
}

} // namespace

class TestInvoiceDocument : public QObject {
    Q_OBJECT

    InvoiceAssets m_assets;

    // Renders synchronously with a fixed invoice number, so texts such as ГКП1-123456789 can be
    // searched for.
    QByteArray render(const InvoiceArguments &args)
    {
        return renderInvoicePdf(args, 123456789, m_assets, QStringLiteral("www.lyra-energo.ru"));
    }

private slots:
    // Assets are loaded once and shared by every test through m_assets.
    void initTestCase()
    {
        m_assets = loadInvoiceAssets(assetsDirectory());
    }

    void textsInOrderOnA4()
    {
        const PdfReader pdf(render(order(3)));
        QVERIFY(pdf.isValid());
        QCOMPARE(pdf.pageCount(), 1);
        // QSizeF::toSize rounds, so an A4 page of 595.28 by 841.89 points compares equal to 595 by
        // 842.
        QCOMPARE(pdf.pageSize(0).toSize(), QSize(595, 842));
        const QString text = pdf.text(0);
        const QStringList expected{
            QStringLiteral("«ГРУППА КОМПАНИЙ"),
            QStringLiteral("«ЛИРА-ЭНЕРГО»"),
            QStringLiteral("Адрес: г. Псков, ул. Луговая, д. 8 тел: 8-911-555-03-45"),
            QStringLiteral("www.lyra-energo.ru"),
            QStringLiteral("Внимание! Оплата данного счета"),
            QStringLiteral("Образец заполнения платежного поручения"),
            QStringLiteral("ФИЛИАЛ \"САНКТ-ПЕТЕРБУРГСКИЙ\" АО \"АЛЬФА-БАНК\" Г."),
            QStringLiteral("Банк получателя"),
            QStringLiteral("40702810900000007315"),
            QStringLiteral("Оплата по заказу клиента №ГКП1-123456789"),
            QStringLiteral("Назначение платежа"),
            QStringLiteral("Счет-оферта №ГКП1-123456789 от 05.03.2024"),
            QStringLiteral("Поставщик:"),
            QStringLiteral("ООО «Ромашка», ИНН 7701234567"),
            QStringLiteral("Доставка:"),
            QStringLiteral("Товары (работы, услуги)"),
            QStringLiteral("Изделие 001"),
            QStringLiteral("Изделие 003"),
            QStringLiteral("Итого:"),
            QStringLiteral("В т.ч. НДС (20%):"),
            QStringLiteral("Итого с НДС:"),
            QStringLiteral("Всего наименований 3, на сумму 7 500,00 RUB"),
            QStringLiteral("Семь тысяч пятьсот рублей 00 копеек"),
            QStringLiteral("Внимание!!!"),
            QStringLiteral("условия такого договора поставки."),
            // Signatures: lines, captions, then the director's name over them.
            QStringLiteral("Руководитель"),
            QStringLiteral("Менеджер"),
            QStringLiteral("расшифровка подписи"),
            QStringLiteral("Воронцов Д.В."),
        };
        // Each piece is searched from the end of the previous match, so pieces must appear in this
        // order without overlapping. For example, a piece found at 100 with length 10 moves the
        // cursor to 110.
        qsizetype at = 0;
        for (const QString &piece : expected) {
            const qsizetype found = text.indexOf(piece, at);
            QVERIFY2(found >= 0, qPrintable(QStringLiteral("missing or out of order: ") + piece));
            at = found + piece.size();
        }
    }

    void blocksAgainstTheLeftEdge()
    {
        PdfReader pdf(render(order(1)));
        const auto title = pdf.find(0, QStringLiteral("Счет-оферта №ГКП1-123456789 от 05.03.2024"));
        QVERIFY(title);
        // The title's left edge must lie within 1.5 pt of the margin.
        QVERIFY2(qAbs(title->left() - kMargin) < 1.5, qPrintable(QString::number(title->left())));
        // Bold 14 pt: taller than the 9 pt texts around it.
        QVERIFY(title->height() > 12);
        // The payment order's 465 pt rows start at the left edge; only the
        // cells' leading space lies between border and text.
        for (const QString &cell : {QStringLiteral("ФИЛИАЛ"), QStringLiteral("ИНН 7813046520"),
                                    QStringLiteral("Оплата по заказу клиента")}) {
            const auto box = pdf.find(0, cell);
            QVERIFY(box);
            // Text starts just inside the margin, by less than 4 pt of cell padding.
            QVERIFY2(box->left() > kMargin && box->left() < kMargin + 4, qPrintable(cell));
        }
        // and its heading is centred over them.
        const auto heading = pdf.find(0, QStringLiteral("Образец заполнения платежного поручения"));
        QVERIFY(heading);
        // The rows are 465 pt wide, so the heading's centre is expected at 56.69 + 232.5 = 289.19
        // pt, within 1.5 pt.
        QVERIFY2(qAbs(heading->center().x() - (kMargin + 465.0 / 2)) < 1.5, qPrintable(QString::number(heading->center().x())));
    }

    void totalsRows_data()
    {
        QTest::addColumn<QString>("coupon");
        QTest::addColumn<QString>("delivery");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QStringList>("rows");
        const QStringList base{QStringLiteral("Итого:"), QStringLiteral("В т.ч. НДС (20%):"),
                               QStringLiteral("Итого с НДС:")};
        // Each row lists the totals labels expected, in the order they are checked. With coupon
        // "0" and the pick-up text, no extra row is expected before the three base labels.
        QTest::addRow("neither coupon nor delivery") << "0" << kPickUp << "0,00" << base;
        QTest::addRow("coupon") << QStringLiteral("–2%") << kPickUp << "0,00" << QStringList{"Купон"} + base;
        QTest::addRow("paid delivery") << "0" << kDelivery << "1 000,00" << QStringList{"Доставка"} + base;
        QTest::addRow("free delivery still printed") << "0" << kDelivery << "0,00" << QStringList{"Доставка"} + base;
        QTest::addRow("both") << QStringLiteral("–3%") << kDelivery << "1 000,00"
                              << QStringList{"Купон", "Доставка"} + base;
    }

    void totalsRows()
    {
        QFETCH(QString, coupon);
        QFETCH(QString, delivery);
        QFETCH(QString, cost);
        QFETCH(QStringList, rows);
        InvoiceArguments args = order(2);
        args.couponText = coupon;
        args.deliveryText = delivery;
        args.deliveryCostText = cost;
        PdfReader pdf(render(args));
        const QString text = pdf.text(0);
        // The totals table: from the first label after the item rows up to
        // the line count below it. Its labels, in order, each with its value
        // on the same line.
        const qsizetype start = text.indexOf(QStringLiteral("Изделие 002"));
        // The slice from the last item row to the line count holds the totals table. This leaves
        // out the "Доставка:" label earlier on the page.
        const qsizetype end = text.indexOf(QStringLiteral("Всего наименований"));
        QVERIFY(start > 0 && end > start);
        const QString totals = text.mid(start, end - start);
        const QStringList allLabels{QStringLiteral("Купон"), QStringLiteral("Доставка"), QStringLiteral("Итого:"),
                                    QStringLiteral("В т.ч. НДС (20%):"), QStringLiteral("Итого с НДС:")};
        QStringList found;
        // Labels are collected in allLabels order, so the comparison checks both which rows appear
        // and their order.
        for (const QString &label : allLabels) {
            if (totals.contains(label))
                found << label;
        }
        QCOMPARE(found, rows);
        const QHash<QString, QString> values{{QStringLiteral("Купон"), coupon},
                                             {QStringLiteral("Доставка"), cost},
                                             {QStringLiteral("Итого:"), args.totalText},
                                             {QStringLiteral("В т.ч. НДС (20%):"), args.vatText},
                                             {QStringLiteral("Итого с НДС:"), args.totalText}};
        for (const QString &label : rows) {
            // Searching from start skips the earlier "Доставка:" in the header block.
            const auto labelBox = pdf.find(0, label, int(start));
            // The value is searched after its own label, so an equal amount elsewhere, such as in
            // the item rows, is not matched. "Итого:" and "Итого с НДС:" both map to the total.
            const auto valueBox = pdf.find(0, values[label], int(text.indexOf(label, start) + label.size()));
            QVERIFY(labelBox && valueBox);
            // Label and value must share a line, with vertical centres within 1 pt of each other.
            QVERIFY2(qAbs(labelBox->center().y() - valueBox->center().y()) < 1, qPrintable(label));
            // Values are right-aligned against the right edge of the text area.
            QVERIFY2(valueBox->right() > 595.28 - kMargin - 3, qPrintable(QString::number(valueBox->right())));
        }
    }

    void emptyCart()
    {
        InvoiceArguments args = order(0);
        // With no rows the total is set to zero, so the summary line reads 0,00.
        args.totalText = QStringLiteral("0,00");
        PdfReader pdf(render(args));
        QCOMPARE(pdf.pageCount(), 1);
        const QString text = pdf.text(0);
        QVERIFY(text.contains(QStringLiteral("Всего наименований 0, на сумму 0,00 RUB")));
        // The headings are followed directly by the totals: no item row.
        const qsizetype heading = text.indexOf(QStringLiteral("изготовления"));
        const qsizetype totals = text.indexOf(QStringLiteral("Итого:"));
        QVERIFY(heading > 0 && totals > heading);
        // "изготовления" has 12 characters, so the slice begins right after it and must hold only
        // whitespace before "Итого:".
        QCOMPARE(text.mid(heading + 12, totals - heading - 12).trimmed(), QString());
    }

    void longNameWrapsAndRowCentres()
    {
        InvoiceArguments args = order(3);
        const QString name = QStringLiteral("Щит распределительный навесной ЩРН-36 IP31 с монтажной панелью, "
                                            "дверцей и замком, металлический, серый, 600x400x220 мм, конец");
        // Replaces the middle row with a name long enough to wrap, and with other values in the
        // remaining cells.
        args.cartRows[1] = {QStringLiteral("2"), name, QStringLiteral("7 шт"), QStringLiteral("3 333,00"),
                            QStringLiteral("23 331,00"), QStringLiteral("14 дней")};
        PdfReader pdf(render(args));
        const auto first = pdf.find(0, QStringLiteral("Щит"));
        const auto last = pdf.find(0, QStringLiteral("конец"));
        QVERIFY(first && last);
        // A gap of more than 15 pt between the tops of the first and last words is taken to mean
        // the name wraps onto at least a third line.
        QVERIFY2(last->top() - first->top() > 15, "the name does not wrap over three lines");
        // The midpoint of the wrapped name; the other cells must be vertically centred on it
        // within 1.5 pt.
        const qreal nameCentre = (first->top() + last->bottom()) / 2;
        for (const QString &cell : {QStringLiteral("7 шт"), QStringLiteral("3 333,00"), QStringLiteral("14 дней")}) {
            const auto box = pdf.find(0, cell);
            QVERIFY(box);
            QVERIFY2(qAbs(box->center().y() - nameCentre) < 1.5, qPrintable(cell));
        }
        // The name stays inside its column (share 70 of 184 after the 14 of the position).
        const qreal columnLeft = kMargin + 481.89 * 14 / 184;
        const qreal columnRight = kMargin + 481.89 * 84 / 184;
        QVERIFY(first->left() > columnLeft && last->right() < columnRight);
    }

    void manyRowsRunOverPages()
    {
        // 120 rows are expected to need at least three pages.
        PdfReader pdf(render(order(120)));
        QVERIFY(pdf.pageCount() >= 3);
        // The column heading appears once, on the first page, so continued pages do not repeat it.
        QCOMPARE(pdf.count(QStringLiteral("Товары (работы, услуги)")), 1);
        QCOMPARE(pdf.pageOf(QStringLiteral("Товары (работы, услуги)")), 0);
        // Every row exactly once, in order, none lost or doubled at a cut.
        int lastPage = 0;
        for (int i = 1; i <= 120; ++i) {
            const QString row = QStringLiteral("Изделие %1").arg(i, 3, 10, QLatin1Char('0'));
            QCOMPARE(pdf.count(row), 1);
            // Pages must not decrease as row numbers rise, and lastPage ends as the page of the
            // last row.
            const int page = pdf.pageOf(row);
            QVERIFY(page >= lastPage);
            lastPage = page;
        }
        // A continued table starts at the top of its page.
        const auto top = pdf.find(1, QStringLiteral("Изделие"));
        // The first item text on page 1 must lie within 10 pt below the top margin.
        QVERIFY(top && top->top() < kMargin + 10);
        // Terms and signatures each whole on one page, after the totals.
        const int terms = pdf.pageOf(QStringLiteral("Внимание!!!"));
        // The terms block sits on or after both the page of the summary line and the page of the
        // last item row.
        QVERIFY(terms >= pdf.pageOf(QStringLiteral("Всего наименований")));
        QVERIFY(terms >= lastPage);
        for (const QString &clause : {QStringLiteral("Настоящий счет-оферта"), QStringLiteral("Факсимильные копии"),
                                      QStringLiteral("такого договора поставки")})
            QCOMPARE(pdf.pageOf(clause), terms);
        const int signatures = pdf.pageOf(QStringLiteral("Руководитель"));
        QVERIFY(signatures >= terms);
        QCOMPARE(pdf.pageOf(QStringLiteral("Менеджер")), signatures);
        // Signatures must close the document on its last page.
        QCOMPARE(signatures, pdf.pageCount() - 1);
    }

    void bothFontsEmbedded()
    {
        const QString pdffonts = QStandardPaths::findExecutable(QStringLiteral("pdffonts"));
        // The test is skipped rather than failed when the external tool is absent.
        if (pdffonts.isEmpty())
            QSKIP("pdffonts (poppler-utils) is not installed");
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write(render(order(2)));
        file.flush();
        QProcess run;
        run.start(pdffonts, {file.fileName()});
        // Waits up to 20 seconds for pdffonts to finish.
        QVERIFY(run.waitForFinished(20000));
        const QStringList lines = QString::fromUtf8(run.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Header, rule, then one line per font: name type encoding emb sub
        // uni. The writer embeds subsets without the name tag that pdffonts
        // looks for, so only "emb" and "uni" are checked here; the file size
        // (benchmark) shows the subsetting.
        const QStringList fonts = lines.mid(2);
        // Exactly two fonts are expected, regular and bold.
        QCOMPARE(fonts.size(), 2);
        QStringList names;
        // Matches the emb, sub and uni yes/no columns followed by the object and generation
        // numbers at the line's end. Capture 1 is emb and capture 3 is uni.
        const QRegularExpression flags(QStringLiteral("\\b(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"));
        for (const QString &line : fonts) {
            // The first field is the font name; any subset prefix ending in '+' is dropped.
            names << line.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('+'), -1);
            const auto m = flags.match(line);
            QVERIFY2(m.hasMatch() && m.captured(1) == QLatin1String("yes") && m.captured(3) == QLatin1String("yes"),
                     qPrintable(line));
        }
        // Sorted so the order in which pdffonts lists the fonts does not matter.
        names.sort();
        QCOMPARE(names, QStringList({QStringLiteral("LiberationSans"), QStringLiteral("LiberationSans-Bold")}));
    }

    void fontsComeFromTheAssetFiles()
    {
        // An installed font of the same family must not stand in for ours
        // (older Liberation releases lack the combining breve).
        for (const auto &[bold, data] : {std::pair{false, m_assets.regularFont}, std::pair{true, m_assets.boldFont}}) {
            QFont font(bold ? m_assets.boldFamily : m_assets.regularFamily);
            font.setWeight(bold ? QFont::Bold : QFont::Normal);
            // QRawFont::fromFont resolves the font the engine actually picks for the family, to
            // compare against a raw font built from the asset bytes.
            const QRawFont used = QRawFont::fromFont(font);
            const QRawFont asset(data, 12);
            QVERIFY(used.isValid() && asset.isValid());
            // Equal "head" tables show the resolved font is the asset file and not another
            // installed font.
            QCOMPARE(used.fontTable("head"), asset.fontTable("head"));
            // U+0306 is the combining breve named above.
            QVERIFY(used.supportsCharacter(QChar(0x0306)));
        }
    }

    void fixedCreationDateGivesEqualBytes()
    {
        // The writer stamps the clock into the file; with the date set, two
        // renderings a second apart are the same bytes and still a valid PDF.
        QByteArray first = render(order(2));
        // Waiting more than a second makes the clock stamp differ between the two renderings, so
        // first != second shows the date is in the bytes.
        QTest::qWait(1100);
        QByteArray second = render(order(2));
        QVERIFY(first != second);
        const QDateTime issued(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC);
        // Once both files carry the same date, they must be byte-identical.
        QVERIFY(lyra::pdf::setCreationDate(first, issued));
        QVERIFY(lyra::pdf::setCreationDate(second, issued));
        QVERIFY(first == second);
        QVERIFY(first.contains("/CreationDate (D:20240305000000"));
        QVERIFY(PdfReader(first).isValid());
    }

    void blockTooTallForAPageFails()
    {
        InvoiceArguments args = order(1);
        // 1500 repeats of a 27-character phrase give a 40500-character name for one row, taller
        // than a whole page.
        args.cartRows[0][1] = QStringLiteral("очень длинное наименование ").repeated(1500);
        try {
            render(args);
            QFAIL("no error");
        } catch (const InvoiceError &e) {
            const QString message = QString::fromUtf8(e.what());
            // The message must name the block that failed and say it cannot fit even on an empty
            // page.
            QVERIFY2(message.contains(QStringLiteral("item rows")), qPrintable(message));
            QVERIFY2(message.contains(QStringLiteral("does not fit on an empty page")), qPrintable(message));
        }
    }
};

QTEST_MAIN(TestInvoiceDocument)
#include "test_invoice_document.moc"
