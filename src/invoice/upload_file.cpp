/*
 * Builds the storage path for an invoice PDF, uploads the bytes and fetches a download address for
 * the stored object, and wraps these operations as the two callables of an InvoiceFiler.
 * uploadFile takes the shared client from StorageClient::initialise and releases it on both the
 * success path and the exception path. objectExists builds a client of its own on the stack, so it
 * leaves the shared one untouched. The filer's lambdas copy settings and the two pointers, then
 * forward into free coroutines that take their arguments by value.
 */
#include "invoice/upload_file.h"

#include "cloud/settings.h"
#include "cloud/storage_client.h"

namespace lyra::invoice {

QString invoiceObjectPath(const QString &fileName)
{
    // Example: the file name "Счет ГКП1-1" gives the path "invoices/Счет ГКП1-1.pdf".
    return QStringLiteral("invoices/") + fileName + QStringLiteral(".pdf");
}

QCoro::Task<QString> uploadFile(Settings settings, AuthClient *auth, QNetworkAccessManager *nam,
                                QByteArray bytes, QString fileName)
{
    StorageClient &client = StorageClient::initialise(settings, auth, nam);
    const QString path = invoiceObjectPath(fileName);
    QString url;
    try {
        co_await client.putData(path, bytes, QStringLiteral("application/pdf"));
        // The address is requested only after putData has completed, so it always refers to the
        // object just written.
        url = co_await client.getDownloadUrl(path);
    } catch (...) {
        // The shared client is released before the exception is rethrown unchanged, so a failed
        // upload does not block the next initialise.
        StorageClient::release();
        throw;
    }
    StorageClient::release();
    co_return url;
}

namespace {
// A free coroutine with its arguments by value: a coroutine lambda would read
// its captures from the std::function, which may be gone before it finishes.
QCoro::Task<bool> objectExists(Settings settings, AuthClient *auth, QNetworkAccessManager *nam, QString fileName)
{
    StorageClient client(settings, auth, nam);
    co_return co_await client.exists(invoiceObjectPath(fileName));
}
} // namespace

InvoiceFiler storageInvoiceFiler(const Settings &settings, AuthClient *auth, QNetworkAccessManager *nam)
{
    InvoiceFiler filer;
    // The lambda returns the coroutine's task, and the coroutine keeps its own copies of settings,
    // auth and nam in its frame.
    filer.exists = [settings, auth, nam](QString fileName) {
        return objectExists(settings, auth, nam, std::move(fileName));
    };
    filer.upload = [settings, auth, nam](QByteArray pdf, QString fileName) -> QCoro::Task<QString> {
        return uploadFile(settings, auth, nam, std::move(pdf), std::move(fileName));
    };
    return filer;
}

} // namespace lyra::invoice
