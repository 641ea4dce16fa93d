// Laying out and writing the invoice-offer, without filing: a 20-row invoice
// (target under 50 ms and 150 KB) and a 1000-row one (target under 1 s).

#include "invoice/assets.h"
#include "invoice/invoice_assets.h"
#include "invoice/invoice_document.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

using namespace lyra::invoice;

namespace {

// Builds the arguments of one invoice: fixed buyer, delivery and total texts, plus `rows` cart
// rows numbered from 1. The line count text equals rows.
InvoiceArguments order(int rows)
{
    InvoiceArguments a;
    a.couponText = QStringLiteral("–2%");
    a.buyerLine = QStringLiteral("ООО «Ромашка», ИНН 7701234567, г. Москва, ул. Ленина, д. 1, тел: +7 999 123-45-67");
    a.deliveryText = QStringLiteral("До ближайшего пункта выдачи по адресу — г. Тверь, ул. Советская, д. 5");
    a.deliveryCostText = QStringLiteral("1 000,00");
    a.totalText = QStringLiteral("125 430,50");
    a.vatText = QStringLiteral("20 905,08");
    a.amountInWords = QStringLiteral("Сто двадцать пять тысяч четыреста тридцать рублей 50 копеек");
    a.dateText = QStringLiteral("05.03.2024");
    for (int i = 1; i <= rows; ++i) {
        // Names vary with i % 64 and quantities run from 1 to 7 pieces, so the rows are not all
        // the same text.
        a.cartRows.append({QString::number(i),
                           QStringLiteral("Автоматический выключатель ВА47-29 3P %1А характеристика C").arg(i % 64),
                           QStringLiteral("%1 шт").arg(i % 7 + 1), QStringLiteral("1 250,00"),
                           QStringLiteral("2 500,00"), QStringLiteral("5 дней")});
    }
    a.lineCountText = QString::number(rows);
    return a;
}

const InvoiceAssets &assets()
{
    // A function-local static: the assets are loaded on the first call only and shared by both
    // benchmarks.
    static const InvoiceAssets loaded = loadInvoiceAssets(assetsDirectory());
    return loaded;
}

void renderInvoice(benchmark::State &state)
{
    // state.range(0) is the row count from Arg(20) or Arg(1000). pdf_KB reports the size of the
    // last PDF in KiB.
    const InvoiceArguments args = order(int(state.range(0)));
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = renderInvoicePdf(args, 123456789, assets(), QStringLiteral("www.lyra-energo.ru"));
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.constData());
    }
    state.counters["pdf_KB"] = double(bytes) / 1024;
}

// The assets are read on every issue too.
void loadAssets(benchmark::State &state)
{
    assets(); // fonts registered once, as in the program
    for (auto _ : state)
        benchmark::DoNotOptimize(loadInvoiceAssets(assetsDirectory()).stamp.width());
}

} // namespace

BENCHMARK(renderInvoice)->Arg(20)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(loadAssets)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // When no platform is set, the offscreen one is used, so the benchmark runs with no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
