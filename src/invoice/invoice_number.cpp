/*
 * Draws random invoice numbers and formats them into the reference and the file name that the
 * title, the payment order and the filing all use.
 */
#include "invoice/invoice_number.h"

#include <QRandomGenerator>

namespace lyra::invoice {

qint64 drawInvoiceNumber()
{
    return QRandomGenerator::global()->bounded(qint64(100000000), qint64(1000000000));
}

QString invoiceReference(qint64 number)
{
    return QStringLiteral("ГКП1-") + QString::number(number);
}

QString invoiceFileName(qint64 number)
{
    return QStringLiteral("Счет ") + invoiceReference(number);
}

} // namespace lyra::invoice
