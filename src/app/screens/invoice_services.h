#pragma once
// What the invoice screens (customer list, management, viewer) need from the
// rest of the program, as one set of calls. The program fills it from its
// services; tests fill it with their own.

#include "core/accounts/invoice_entry.h"
#include "core/accounts/management_record.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <stdexcept>

class QNetworkAccessManager;

namespace lyra {

class AccountDocuments;
class AuthClient;
class AppServices;

// A download that brought no file: no answer, or an answer that is not a success.
class DownloadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct InvoiceServices {
    std::function<bool()> isSignedIn;
    // The signed-in user's entries in stored order.
    std::function<QCoro::Task<QList<InvoiceEntry>>()> ownInvoices;
    // The entries of every account document, each with its document id.
    std::function<QCoro::Task<QList<ManagementRecord>>()> allInvoices;
    std::function<QCoro::Task<>(ManagementRecord)> markPaid;
    std::function<QCoro::Task<>(ManagementRecord)> markShipped;
    // Drops the signed-in user's entry with this address.
    std::function<QCoro::Task<>(QString)> removeInvoice;
    // The bytes at a download address, fetched without signing in.
    std::function<QCoro::Task<QByteArray>(QUrl)> download;
    // Today's local date (for the headings).
    std::function<QDate()> today = [] { return QDate::currentDate(); };

    // The program's services, looked up at every call, so that a screen made
    // before start-up has finished still works once it has.
    static InvoiceServices current();
    // Over given clients (tests against a local cloud).
    static InvoiceServices over(AccountDocuments *accounts, AuthClient *auth, QNetworkAccessManager *network);
};

// A plain GET without any token; throws DownloadError unless the answer is a
// success with its body.
QCoro::Task<QByteArray> downloadWithoutToken(QNetworkAccessManager *network, QUrl address);

} // namespace lyra
