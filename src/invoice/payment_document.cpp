#include "invoice/payment_document.h"

#include "core/utilities/debug_log.h"
#include "invoice/invoice_assets.h"
#include "invoice/invoice_document.h"
#include "invoice/invoice_error.h"
#include "invoice/invoice_number.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace lyra::invoice {

QCoro::Task<QString> generatePdfInvoice(QString couponText, QString buyerLine, QString deliveryText,
                                        QString deliveryCostText, QString totalText, QString vatText,
                                        QString amountInWords, QString dateText, QList<QStringList> cartRows,
                                        QString lineCountText, InvoiceFiler filer, QString assetsDir,
                                        QString webAddress)
{
    qint64 number = drawInvoiceNumber();
    const InvoiceAssets assets = loadInvoiceAssets(assetsDir);

    // Two invoices must never share a stored file: an upload to a taken path
    // would replace an invoice already issued and registered.
    QString fileName = invoiceFileName(number);
    for (int attempt = 1; co_await filer.exists(fileName); ++attempt) {
        qCDebug(lcInvoice) << "invoice number taken, drawing again";
        if (attempt >= kInvoiceNumberAttempts)
            throw InvoiceError("no free invoice number found");
        number = drawInvoiceNumber();
        fileName = invoiceFileName(number);
    }

    InvoiceArguments args{std::move(couponText), std::move(buyerLine),     std::move(deliveryText),
                          std::move(deliveryCostText), std::move(totalText), std::move(vatText),
                          std::move(amountInWords), std::move(dateText),   std::move(cartRows),
                          std::move(lineCountText)};
    // Laying out a long cart takes a while (about 0.4 s for 1000 rows), so it
    // runs off the UI thread. The fonts were registered above, on this thread.
    struct Rendered {
        QByteArray pdf;
        QString error;
    };
    const Rendered rendered = co_await QtConcurrent::run([&args, number, &assets, &webAddress]() -> Rendered {
        try {
            return {renderInvoicePdf(args, number, assets, webAddress), {}};
        } catch (const InvoiceError &e) {
            return {{}, QString::fromUtf8(e.what())};
        }
    });
    if (!rendered.error.isEmpty())
        throw InvoiceError(rendered.error.toStdString());
    co_return co_await filer.upload(rendered.pdf, fileName);
}

} // namespace lyra::invoice
