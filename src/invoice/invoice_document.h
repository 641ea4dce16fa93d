#pragma once
// The invoice-offer ("Счет-оферта") as a flow of layout blocks: header,
// sample payment order, title and parties, item table headings and rows,
// totals, terms, signatures. Every text, size and placement here is fixed by
// the document's form; only the arguments and the number vary.

#include "invoice/invoice_arguments.h"
#include "invoice/invoice_assets.h"
#include "invoice/pdf/block.h"

#include <QFont>
#include <QList>

namespace lyra::invoice {

class InvoiceDocument {
public:
    // The delivery text meaning "no delivery": no delivery row in the totals.
    static const QString kPickUpText;

    InvoiceDocument(InvoiceArguments args, qint64 invoiceNumber, const InvoiceAssets &assets, QString webAddress);

    // The eight blocks with the gaps between them, top to bottom.
    QList<pdf::BlockPtr> flow() const;

    pdf::BlockPtr buildHeader() const;
    pdf::BlockPtr buildPaymentTable() const;
    pdf::BlockPtr buildInvoiceOffer() const;
    pdf::BlockPtr buildInvoiceTable() const;
    pdf::BlockPtr buildInvoiceTableData() const;
    pdf::BlockPtr buildTotalAmount() const;
    pdf::BlockPtr buildAttention() const;
    pdf::BlockPtr buildSignature() const;

    // "Счет-оферта №ГКП1-<number> от <date>".
    QString title() const;

private:
    QFont font(bool bold, qreal size, qreal letterSpacing = -0.2) const;

    InvoiceArguments m_args;
    qint64 m_number;
    const InvoiceAssets &m_assets;
    QString m_webAddress;
};

// Lays out and writes the document; no filing. Throws InvoiceError.
QByteArray renderInvoicePdf(const InvoiceArguments &args, qint64 invoiceNumber, const InvoiceAssets &assets,
                            const QString &webAddress);

} // namespace lyra::invoice
