#pragma once

#include <QString>

namespace lyra::invoice {

// A nine-digit invoice number, uniform over 100000000..999999999, from a
// general-purpose generator; drawn anew for every document.
qint64 drawInvoiceNumber();

// "ГКП1-" followed by the number.
QString invoiceReference(qint64 number);

// "Счет ГКП1-" followed by the number: the stored file's name without ".pdf".
QString invoiceFileName(qint64 number);

} // namespace lyra::invoice
