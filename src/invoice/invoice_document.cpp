/*
 * Builds the invoice-offer as a list of layout blocks and turns it into PDF bytes. InvoiceDocument
 * keeps the arguments, the number and a reference to the assets. Each build method returns one
 * finished block, and flow() stacks those blocks top to bottom with fixed vertical gaps between
 * them. renderInvoicePdf passes that list and title() to pdf::writePdf and turns a LayoutError
 * into an InvoiceError. Local helpers shorten block construction. The item headings and the item
 * rows share one column list so that their columns line up.
 */
#include "invoice/invoice_document.h"

#include "invoice/invoice_error.h"
#include "invoice/invoice_number.h"
#include "invoice/pdf/box_block.h"
#include "invoice/pdf/column_block.h"
#include "invoice/pdf/gap_block.h"
#include "invoice/pdf/image_block.h"
#include "invoice/pdf/layers_block.h"
#include "invoice/pdf/padding_block.h"
#include "invoice/pdf/pdf_writer.h"
#include "invoice/pdf/row_block.h"
#include "invoice/pdf/rule_block.h"
#include "invoice/pdf/svg_block.h"
#include "invoice/pdf/table_block.h"
#include "invoice/pdf/text_block.h"

namespace lyra::invoice {

using namespace lyra::pdf;

// buildTotalAmount compares deliveryText against this exact string. Any other text, even one that
// differs only in spacing, adds a delivery row to the totals.
const QString InvoiceDocument::kPickUpText = QStringLiteral("Самовывоз г.Москва 1я ул.Складская д.4");

namespace {

using Column = ColumnBlock::Align;
using Shares = std::optional<qreal>;

std::shared_ptr<TextBlock> text(const QString &content, const QFont &font, Qt::Alignment align = Qt::AlignLeft)
{
    return std::make_shared<TextBlock>(content, font, align);
}

// A text that spans the width offered, for lines "across the full width".
std::shared_ptr<TextBlock> wideText(const QString &content, const QFont &font, Qt::Alignment align = Qt::AlignLeft)
{
    auto block = text(content, font, align);
    block->setFillWidth(true);
    return block;
}

BlockPtr vgap(qreal height)
{
    return GapBlock::vertical(height);
}

BlockPtr hgap(qreal width)
{
    return GapBlock::horizontal(width);
}

BlockPtr box(std::optional<qreal> width, std::optional<qreal> height, BlockPtr child = nullptr)
{
    return std::make_shared<BoxBlock>(width, height, std::move(child));
}

std::shared_ptr<ColumnBlock> column(Column align, QList<BlockPtr> items)
{
    return std::make_shared<ColumnBlock>(align, std::move(items));
}

// One bordered table of one column with widths in points, one cell per row.
BlockPtr pointTable(QList<qreal> widths, QList<QList<BlockPtr>> rows)
{
    // Each width becomes a set optional. Widths::Points makes TableBlock read the widths as points
    // rather than as shares.
    QList<Shares> numbers(widths.begin(), widths.end());
    auto table = std::make_shared<TableBlock>(numbers, TableBlock::Widths::Points, true);
    // The rows list is taken by value, so each row can be moved out of it into the table.
    for (QList<BlockPtr> &row : rows)
        table->addRow(std::move(row));
    return table;
}

QString lines(const QStringList &parts)
{
    // Each part is followed by a newline, so the result keeps a trailing one: {"a", "b"} gives
    // "a\nb\n", and an empty list gives an empty string.
    QString joined;
    for (const QString &part : parts)
        joined += part + QLatin1Char('\n');
    return joined;
}

} // namespace

// m_assets is only a reference, so the assets must outlive the document. renderInvoicePdf keeps
// the document local to one call, which satisfies this.
InvoiceDocument::InvoiceDocument(InvoiceArguments args, qint64 invoiceNumber, const InvoiceAssets &assets,
                                 QString webAddress)
    : m_args(std::move(args))
    , m_number(invoiceNumber)
    , m_assets(assets)
    , m_webAddress(std::move(webAddress))
{
}

QFont InvoiceDocument::font(bool bold, qreal size, qreal letterSpacing) const
{
    // The family names are the ones the assets were registered under. The weight is also set
    // explicitly, so bold does not depend on the family alone.
    QFont f(bold ? m_assets.boldFamily : m_assets.regularFamily);
    f.setPointSizeF(size);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    // AbsoluteSpacing takes letterSpacing in points; the header's default is -0.2, and negative
    // values tighten the text.
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    // With hinting off, glyph outlines are not snapped to a pixel grid, so text widths measured
    // for layout are the widths that end up in the PDF.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QString InvoiceDocument::title() const
{
    // The same title serves as the heading in buildInvoiceOffer and as the PDF title in
    // renderInvoicePdf. For example, number 123456789 gives "Счет-оферта №ГКП1-123456789 от "
    // followed by dateText.
    return QStringLiteral("Счет-оферта №") + invoiceReference(m_number) + QStringLiteral(" от ") + m_args.dateText;
}

QList<BlockPtr> InvoiceDocument::flow() const
{
    // The headings table and the item rows have no gap between them, so the rows follow the
    // headings directly. Only 3 pt separate the rows from the totals.
    return {
        buildHeader(),     vgap(10), buildPaymentTable(), vgap(20),          buildInvoiceOffer(),
        vgap(10),          buildInvoiceTable(), buildInvoiceTableData(), vgap(3), buildTotalAmount(),
        vgap(10),          buildAttention(),    buildSignature(),
    };
}

BlockPtr InvoiceDocument::buildHeader() const
{
    // "ограниченной" ends in "и" + U+0306 COMBINING BREVE, not "й": the
    // letterhead has always been typed that way.
    const QString address = lines({
        QStringLiteral("Общество с ограниченно") + QStringLiteral("и\u0306")
            + QStringLiteral(" ответственностью «ГРУППА КОМПАНИЙ"),
        QStringLiteral("«ЛИРА-ЭНЕРГО»"),
        QStringLiteral("Адрес: г. Санкт-Петербург, пр. Мира, д. 12, офис 105, 106 тел: 8-812-555-01-23 "),
        QStringLiteral("Адрес: г. Москва, 1-ая ул. Складская, д. 4 тел. 8-966-555-02-34 "),
        QStringLiteral("Адрес: г. Псков, ул. Луговая, д. 8 тел: 8-911-555-03-45"),
        m_webAddress,
    });
    // The row is top-aligned: the logo padded 8 pt at the bottom, then a 40 pt gap, then the
    // centred bold address at 9 pt with -0.5 letter spacing.
    auto top = std::make_shared<RowBlock>(RowBlock::Align::Top);
    top->add(std::make_shared<PaddingBlock>(QMarginsF(0, 0, 0, 8), std::make_shared<SvgBlock>(m_assets.logoSvg)),
             true);
    top->add(hgap(40));
    top->add(text(address, font(true, 9, -0.5), Qt::AlignHCenter));

    const QString notice = lines({
        QStringLiteral("Внимание! Оплата данного счета означает согласие с условиями поставки товара. "
                       "Уведомление об оплате обязательно, в противном случае не"),
        QStringLiteral("гарантируется наличие товара на складе. Товар отпускается по факту прихода денег"),
        QStringLiteral("на р/с Поставщика, самовывозом, при наличии доверенности и паспорта."),
    });
    // The header is marked splittable, so pagination may cut it between the logo row and the
    // notice. The name set below is the one that appears in layout error messages.
    auto header = column(Column::Center, {top, vgap(10), text(notice, font(false, 7), Qt::AlignHCenter)});
    header->setSplittable(true);
    header->setName(QStringLiteral("header"));
    return header;
}

BlockPtr InvoiceDocument::buildPaymentTable() const
{
    const QFont cell = font(false, 9);
    const QFont caption = font(false, 7);

    // This row holds three bordered tables side by side: 245 + 70 + 150 = 465 pt. That matches the
    // second row (122.5 + 122.5 + 70 + 150) and the 465 pt third row.
    auto first = std::make_shared<RowBlock>(RowBlock::Align::Center);
    first->add(pointTable({245}, {{column(Column::Start, {
                                       text(QStringLiteral(" ФИЛИАЛ \"САНКТ-ПЕТЕРБУРГСКИЙ\" АО \"АЛЬФА-БАНК\" Г."), cell),
                                       text(QStringLiteral(" САНКТ-ПЕТЕРБУРГ"), cell),
                                       vgap(3),
                                       text(QStringLiteral(" Банк получателя"), caption),
                                   })}}));
    // A BoxBlock with a set height reports that height whatever its child measures. The 21 pt and
    // 31 pt cells therefore have fixed heights, and the text inside them is painted from the top.
    first->add(pointTable({70}, {{text(QStringLiteral(" БИК"), cell)},
                                 {box(std::nullopt, 21, text(QStringLiteral(" Сч. №"), cell))}}));
    first->add(pointTable({150}, {{box(std::nullopt, 31, column(Column::Start, {
                                                             text(QStringLiteral(" 44030786"), cell),
                                                             text(QStringLiteral(" 30101810600000000786"), cell),
                                                         }))}}));

    auto second = std::make_shared<RowBlock>(RowBlock::Align::Center);
    second->add(column(Column::Start, {
                                          pointTable({122.5, 122.5}, {{text(QStringLiteral(" ИНН 7813046520"), cell),
                                                                       text(QStringLiteral(" КПП 781301001"), cell)}}),
                                          pointTable({245}, {{column(Column::Start, {
                                                                 text(QStringLiteral(" ООО «ГК «ЛИРА-ЭНЕРГО»"), cell),
                                                                 vgap(3),
                                                                 text(QStringLiteral(" Получатель"), caption),
                                                             })}}),
                                      }));
    second->add(pointTable({70}, {{box(std::nullopt, 31, text(QStringLiteral(" Сч. №"), cell))}}));
    second->add(pointTable({150}, {{box(std::nullopt, 31, text(QStringLiteral(" 40702810900000007315"), cell))}}));

    auto third = std::make_shared<RowBlock>(RowBlock::Align::Top);
    // invoiceReference produces the same "ГКП1-…" reference as the title, so the payment purpose
    // names the same number.
    third->add(pointTable({465}, {{column(Column::Start, {
                                       vgap(3),
                                       text(QStringLiteral(" Оплата по заказу клиента №") + invoiceReference(m_number),
                                            cell),
                                       vgap(3),
                                       text(QStringLiteral(" Назначение платежа"), caption),
                                   })}}));

    auto payment = column(Column::Center, {
                                              // Centred over the 465 pt rows, which
                                              // start at the left edge.
                                              text(QStringLiteral("Образец заполнения платежного поручения"),
                                                   font(true, 9), Qt::AlignHCenter),
                                              vgap(2),
                                              first,
                                              second,
                                              third,
                                          });
    payment->setSplittable(true);
    payment->setName(QStringLiteral("sample payment order"));
    return payment;
}

BlockPtr InvoiceDocument::buildInvoiceOffer() const
{
    const QFont label = font(false, 8);
    const QFont value = font(true, 8);
    // The table has no borders and centres its cells vertically. The middle column has no share;
    // each row puts a 4 pt wide BoxBlock in it to keep the label apart from the value.
    auto parties = std::make_shared<TableBlock>(QList<Shares>{50, std::nullopt, 380}, TableBlock::Widths::Shares,
                                                false, TableBlock::VAlign::Center);
    auto party = [&](const QString &role, const QString &who) {
        parties->addRow({text(role, label), box(4, std::nullopt), text(who, value)});
    };
    // A spacer row of 5 pt high boxes separates the party rows. Its middle box is also 4 pt wide,
    // to match that column.
    auto spacer = [&] { parties->addRow({box(std::nullopt, 5), box(4, 5), box(std::nullopt, 5)}); };
    party(QStringLiteral("Поставщик:"),
          QStringLiteral("ООО «ГК «ЛИРА-ЭНЕРГО», ИНН 7813046520, КПП 781301001, 180000, г. Псков, "
                         "ул. Луговая д. 8, пом.204"));
    spacer();
    party(QStringLiteral("Покупатель:"), m_args.buyerLine);
    spacer();
    party(QStringLiteral("Доставка:"), m_args.deliveryText);

    // The title spans the full width and is followed by a rule and then the parties table.
    auto offer = column(Column::Start, {wideText(title(), font(true, 14)), std::make_shared<RuleBlock>(), parties});
    offer->setSplittable(true);
    offer->setName(QStringLiteral("title and parties"));
    return offer;
}

namespace {
// Six shares, one per heading and row cell, totalling 184. Both item tables use this list, so a
// change here moves both sets of columns together.
const QList<Shares> kItemColumns{14, 70, 25, 25, 25, 25};
}

BlockPtr InvoiceDocument::buildInvoiceTable() const
{
    const QFont heading = font(true, 8.2);
    auto table = std::make_shared<TableBlock>(kItemColumns, TableBlock::Widths::Shares, true,
                                              TableBlock::VAlign::Center);
    QList<BlockPtr> cells;
    // The titles are narrow UTF-8 literals, so each one is converted with fromUtf8. Their order
    // must match the cell order in buildInvoiceTableData.
    for (const char *title : {"№", "Товары (работы, услуги)", "Количество", "Цена", "Сумма", "Срок изготовления"})
        cells.append(text(QString::fromUtf8(title), heading, Qt::AlignHCenter));
    table->addRow(cells);
    table->setName(QStringLiteral("item table headings"));
    return table;
}

BlockPtr InvoiceDocument::buildInvoiceTableData() const
{
    const QFont regular = font(false, 8.2);
    auto table = std::make_shared<TableBlock>(kItemColumns, TableBlock::Widths::Shares, true,
                                              TableBlock::VAlign::Center);
    // QStringList::value returns an empty string for a missing index. A row shorter than six
    // entries therefore gives empty cells instead of failing, and entries past the sixth are
    // ignored.
    for (const QStringList &row : m_args.cartRows) {
        table->addRow({
            text(row.value(0), regular, Qt::AlignHCenter),
            std::make_shared<PaddingBlock>(QMarginsF(1, 0, 1, 0), text(row.value(1), regular, Qt::AlignHCenter)),
            text(row.value(2), regular, Qt::AlignHCenter),
            text(row.value(3) + QStringLiteral("  "), regular, Qt::AlignRight),
            text(row.value(4) + QStringLiteral("  "), regular, Qt::AlignRight),
            text(row.value(5), regular, Qt::AlignHCenter),
        });
    }
    // The rows table is splittable, so a long cart can continue on later pages between rows.
    table->setSplittable(true);
    table->setName(QStringLiteral("item rows"));
    return table;
}

BlockPtr InvoiceDocument::buildTotalAmount() const
{
    const QFont bold = font(true, 8.2);
    // An unbordered table. Every row puts a 400 pt wide box in the open first column, which pushes
    // the label and the value toward the right edge.
    auto totals = std::make_shared<TableBlock>(QList<Shares>{std::nullopt, 100, 65}, TableBlock::Widths::Shares,
                                               false);
    auto line = [&](const QString &label, const QString &value) {
        totals->addRow({box(400, std::nullopt), text(label, bold, Qt::AlignRight), text(value, bold, Qt::AlignRight)});
    };
    // The coupon row is left out only when the text is exactly "0"; "0.00", for example, would
    // still print a coupon row.
    if (m_args.couponText != QLatin1String("0"))
        line(QStringLiteral("Купон"), m_args.couponText);
    if (m_args.deliveryText != kPickUpText)
        line(QStringLiteral("Доставка"), m_args.deliveryCostText);
    // The "Итого:" and "Итого с НДС:" lines both print totalText; only the middle line prints
    // vatText.
    line(QStringLiteral("Итого:"), m_args.totalText);
    line(QStringLiteral("В т.ч. НДС (20%):"), m_args.vatText);
    line(QStringLiteral("Итого с НДС:"), m_args.totalText);
    totals->setName(QStringLiteral("totals table"));

    // Under the totals table come a full-width line with the line count and the total in RUB, and
    // then the amount in words in bold.
    auto block = column(Column::Start, {
                                           totals,
                                           wideText(QStringLiteral("Всего наименований ") + m_args.lineCountText
                                                        + QStringLiteral(", на сумму ") + m_args.totalText
                                                        + QStringLiteral(" RUB"),
                                                    font(false, 8.2)),
                                           wideText(m_args.amountInWords, bold),
                                       });
    block->setSplittable(true);
    block->setName(QStringLiteral("totals"));
    return block;
}

BlockPtr InvoiceDocument::buildAttention() const
{
    static const char *const clauses[] = {
        "Настоящий счет-оферта (далее - счет) является предложением Покупателю купить указанный в нем товар на "
        "условиях отгрузки со склада Поставщика, находящегося по адресу указанному в настоящем счете. Оплата "
        "настоящего счета осуществляется в срок не позднее 1 (одного) банковского дня с момента его выставления, "
        "со ссылкой на номер и дату счета и свидетельствует о заключении договора между Поставщиком и Покупателем "
        "на условиях, указанных в счете (п. 3 ст. 434 и п. 3 ст. 438 ГК РФ). Датой оплаты является дата "
        "поступления денежных средств на расчетный счет Поставщика.",
        "Оплата счета производится на условиях 100% предоплаты, путем перечисления денежных средств на расчетный "
        "счет Поставщика.",
        "Продукция изготавливается под клиента и возврату не подлежит, в соответствии с действующими нормами ГК РФ.",
        "В случае, если спецификация не составляется, оплата Покупателем по Счету является выражением его согласия "
        "с номенклатурой товара, его количеством, ценой и сроком поставки.",
        "Передача Товара Покупателю осуществляется только уполномоченным на получение Товара лицам, что "
        "подтверждается уставом или доверенностью, оформленной Покупателем в соответствии с действующим "
        "законодательством. В случае отсутствия надлежаще оформленной доверенности Поставщик вправе не производить "
        "отгрузку товара",
        "Факсимильные копии счетов и писем имеют юридическую силу подлинника до получения сторонами оригинала.",
        "Стороны договорились, что в случае наличия действующего письменного договора поставки между сторонами, "
        "превалирующее значение имеют положения и условия такого договора поставки.",
    };
    const QFont regular = font(false, 6.7);
    auto block = column(Column::Start, {wideText(QStringLiteral("Внимание!!!"), font(true, 8.2), Qt::AlignHCenter)});
    // The loop bound 7 must equal the number of clauses. Clauses 1 to 6 open with "N." followed by
    // a tab and a space, while clause 7 opens with "7." and two spaces.
    for (int i = 0; i < 7; ++i) {
        const QString opening = i < 6 ? QStringLiteral("%1.\t ").arg(i + 1) : QStringLiteral("7.  ");
        block->add(wideText(opening + QString::fromUtf8(clauses[i]), regular));
    }
    block->setName(QStringLiteral("terms"));
    return block;
}

BlockPtr InvoiceDocument::buildSignature() const
{
    const QFont bold = font(true, 8.2);
    // These 33 underscores draw both the signature line and the name line. In the signature column
    // a leading space is added.
    const QString underscores(33, QLatin1Char('_'));
    // The column shares are 40 and 135, with the third column left open. The table has no borders,
    // so only the underscores show as lines.
    auto signLines = std::make_shared<TableBlock>(QList<Shares>{40, 135, std::nullopt}, TableBlock::Widths::Shares,
                                                  false);
    auto signLine = [&](const QString &who) {
        signLines->addRow({text(who, bold), text(QLatin1Char(' ') + underscores, bold), text(underscores, bold)});
    };
    // Blank rows 20 pt high separate the three signing roles.
    auto blank = [&] { signLines->addRow({box(std::nullopt, 20), box(std::nullopt, 20), box(std::nullopt, 20)}); };
    signLine(QStringLiteral("Руководитель"));
    blank();
    signLine(QStringLiteral("Бухгалтер"));
    blank();
    signLine(QStringLiteral("Менеджер"));

    const QFont small = font(false, 6.5);
    // Each caption row places "подпись" after a 123 pt gap and "расшифровка подписи" after a
    // further 160 pt. Three such rows are built, one per signing role.
    auto captionRow = [&] {
        auto row = std::make_shared<RowBlock>(RowBlock::Align::Top);
        row->add(hgap(123));
        row->add(text(QStringLiteral("подпись"), small));
        row->add(hgap(160));
        row->add(text(QStringLiteral("расшифровка подписи"), small));
        return row;
    };
    // The vertical gaps of 9, 22 and 22 pt set where each caption row sits within the layered
    // stack.
    auto captions = column(Column::Start, {vgap(9), captionRow(), vgap(22), captionRow(), vgap(22), captionRow()});

    const QFont nameFont = font(true, 8.3);
    // The names are indented 300 pt from the left and stacked with 20 pt between them.
    auto names = std::make_shared<PaddingBlock>(
        QMarginsF(300, 0, 0, 0), column(Column::Center, {text(QStringLiteral("Воронцов Д.В."), nameFont), vgap(20),
                                                         text(QStringLiteral("Воронцов Д.В."), nameFont)}));

    // The sign lines, captions and names are layered as one unit and shifted 38 pt down from the
    // top of the signature block.
    auto lines = std::make_shared<PaddingBlock>(QMarginsF(0, 38, 0, 0),
                                                std::make_shared<LayersBlock>(QList<BlockPtr>{signLines, captions, names}));

    // The signature image is used twice: once at the origin, and once offset 8 pt right and 27 pt
    // down.
    auto signatures = std::make_shared<LayersBlock>(QList<BlockPtr>{
        std::make_shared<ImageBlock>(m_assets.signature, 50),
        std::make_shared<PaddingBlock>(QMarginsF(8, 27, 0, 0), std::make_shared<ImageBlock>(m_assets.signature, 50)),
    });
    // A 100 pt gap, then the layered signatures, then the stamp, all centred vertically in one
    // row.
    auto facsimile = std::make_shared<RowBlock>(RowBlock::Align::Center);
    facsimile->add(hgap(100));
    facsimile->add(signatures);
    facsimile->add(std::make_shared<ImageBlock>(m_assets.stamp, 90));
    auto images = std::make_shared<PaddingBlock>(QMarginsF(0, 18, 0, 0), facsimile);

    // The top layer order is the rule, then the sign lines, then the images shifted 18 pt down, so
    // the images are painted over the lines.
    auto block = std::make_shared<LayersBlock>(QList<BlockPtr>{std::make_shared<RuleBlock>(), lines, images});
    block->setName(QStringLiteral("signatures"));
    return block;
}

QByteArray renderInvoicePdf(const InvoiceArguments &args, qint64 invoiceNumber, const InvoiceAssets &assets,
                            const QString &webAddress)
{
    // Only LayoutError is rewrapped, with a prefix that keeps its message; any other exception
    // passes through unchanged.
    try {
        const InvoiceDocument document(args, invoiceNumber, assets, webAddress);
        return pdf::writePdf(document.flow(), document.title());
    } catch (const pdf::LayoutError &e) {
        throw InvoiceError(std::string("the invoice cannot be laid out: ") + e.what());
    }
}

} // namespace lyra::invoice
