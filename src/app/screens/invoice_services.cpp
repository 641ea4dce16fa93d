/*
 * Builds the InvoiceServices call sets for the invoice screens and performs the token-free
 * download. A set is filled either from the program-wide AppServices, looked up on each call, or
 * from clients passed in. A lookup that finds nothing throws MissingService, a std::runtime_error,
 * so the screens' std::exception handlers treat a missing service like any other failed call.
 */
#include "screens/invoice_services.h"

#include "app_services.h"
#include "cloud/account_documents.h"
#include "cloud/auth_client.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QCoroNetworkReply>

#include <memory>

namespace lyra {

namespace {

class MissingService : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

AppServices *app()
{
    // Throwing instead of returning null keeps each service lambda a single expression, and
    // callers see an ordinary exception.
    AppServices *services = AppServices::instance();
    if (!services)
        throw MissingService("the program's services are not set up");
    return services;
}

AccountDocuments *accounts()
{
    AccountDocuments *documents = app()->accounts();
    if (!documents)
        throw MissingService("the document database client is not set up");
    return documents;
}

} // namespace

QCoro::Task<QByteArray> downloadWithoutToken(QNetworkAccessManager *network, QUrl address)
{
    if (!network)
        throw MissingService("the network is not set up");
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The reply is owned here and is deleted when the coroutine ends, whether it returns or
    // throws.
    std::unique_ptr<QNetworkReply> reply(network->get(request));
    co_await reply.get();
    if (reply->error() != QNetworkReply::NoError)
        throw DownloadError("download failed: " + reply->errorString().toStdString());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Network errors are caught by the check above. This check also rejects an answer outside
    // 200–299 that Qt did not flag, while a status of 0, meaning no HTTP status was set, passes.
    if (status != 0 && (status < 200 || status >= 300))
        throw DownloadError("download failed with status " + std::to_string(status));
    co_return reply->readAll();
}

InvoiceServices InvoiceServices::current()
{
    InvoiceServices s;
    // Unlike the other calls, this one does not throw when the services are missing; it reports
    // signed out instead.
    s.isSignedIn = [] {
        AppServices *services = AppServices::instance();
        return services && services->signedIn();
    };
    s.ownInvoices = [] { return accounts()->ownInvoices(); };
    s.allInvoices = [] { return accounts()->allInvoices(); };
    s.markPaid = [](ManagementRecord record) { return accounts()->markPaid(std::move(record)); };
    s.markShipped = [](ManagementRecord record) { return accounts()->markShipped(std::move(record)); };
    s.removeInvoice = [](QString url) { return accounts()->removeInvoice(std::move(url)); };
    s.download = [](QUrl address) { return downloadWithoutToken(app()->network(), std::move(address)); };
    return s;
}

// The lambdas keep the raw pointers, so the given clients must outlive every call made through the
// returned set.
InvoiceServices InvoiceServices::over(AccountDocuments *documents, AuthClient *auth, QNetworkAccessManager *network)
{
    InvoiceServices s;
    s.isSignedIn = [auth] { return auth->isSignedIn(); };
    s.ownInvoices = [documents] { return documents->ownInvoices(); };
    s.allInvoices = [documents] { return documents->allInvoices(); };
    s.markPaid = [documents](ManagementRecord record) { return documents->markPaid(std::move(record)); };
    s.markShipped = [documents](ManagementRecord record) { return documents->markShipped(std::move(record)); };
    s.removeInvoice = [documents](QString url) { return documents->removeInvoice(std::move(url)); };
    s.download = [network](QUrl address) { return downloadWithoutToken(network, std::move(address)); };
    return s;
}

} // namespace lyra
