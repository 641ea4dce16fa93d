#pragma once
// Filing of an invoice PDF in object storage under "invoices/".

#include "cloud/settings.h"
#include "invoice/invoice_filer.h"

#include <QByteArray>
#include <QString>
#include <QCoroTask>

class QNetworkAccessManager;

namespace lyra {
class AuthClient;
} // namespace lyra

namespace lyra::invoice {

// "invoices/" + fileName + ".pdf"
QString invoiceObjectPath(const QString &fileName);

// Stores the PDF at invoiceObjectPath(fileName) through the default storage
// client and completes with its download address. The client is initialised
// here and released in every case once that has succeeded; nothing is
// retried. Fails while another upload holds the default client.
QCoro::Task<QString> uploadFile(Settings settings, AuthClient *auth, QNetworkAccessManager *nam,
                                QByteArray bytes, QString fileName);

// The filer the invoice issue uses: `upload` is uploadFile, `exists` checks
// the object path with a client of its own (the default one stays free).
// settings is copied; auth and nam must outlive the filer.
InvoiceFiler storageInvoiceFiler(const Settings &settings, AuthClient *auth, QNetworkAccessManager *nam);

} // namespace lyra::invoice
