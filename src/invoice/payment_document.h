#pragma once
// Issuing an invoice-offer: draw the number, read the assets, lay out the
// document and file it.

#include "invoice/invoice_filer.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

namespace lyra::invoice {

// How many numbers are drawn before giving up when each one is already filed.
constexpr int kInvoiceNumberAttempts = 5;

// Makes the invoice-offer from the ten ready texts (in the order the
// customer details screen passes them), files it through `filer` and
// completes with the download address. Fails with InvoiceError when an asset
// cannot be read or no free number is found, and with the filer's error when
// filing fails; nothing is filed after a failure. A number whose file already
// exists is drawn again, so an issued invoice is never replaced.
QCoro::Task<QString> generatePdfInvoice(QString couponText, QString buyerLine, QString deliveryText,
                                        QString deliveryCostText, QString totalText, QString vatText,
                                        QString amountInWords, QString dateText, QList<QStringList> cartRows,
                                        QString lineCountText, InvoiceFiler filer, QString assetsDir,
                                        QString webAddress);

} // namespace lyra::invoice
