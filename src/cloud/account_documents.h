#pragma once
// The account documents in "users": one per account, holding its e-mail,
// its role ("rool") and its invoice list. Every change of "invoices" reads
// the document with its update time and writes the new list with that time
// as a precondition; on a conflict it reads again and retries, a bounded
// number of times, so two overlapping changes never lose one another.
//
// Failures are those of FirestoreClient and AuthClient, plus
// InvoiceEntryError for a malformed entry or an entry that is not there.
// The object must outlive the tasks it returns.

#include "core/accounts/invoice_entry.h"
#include "core/accounts/management_record.h"

#include <QDate>
#include <QString>
#include <QVariantList>
#include <QCoroTask>

#include <functional>

namespace lyra {

class AuthClient;
class FirestoreClient;

class AccountDocuments {
public:
    // Generous: under a flood of writes to one document (two clients
    // appending as fast as they can) a change loses its race with a
    // probability near one half, so runs of ten losses do occur.
    static constexpr int defaultMaxAttempts = 32;

    AccountDocuments(FirestoreClient *firestore, AuthClient *auth);

    // Sets the whole document to {"email": trimmed e-mail, "rool": "customer"}.
    QCoro::Task<> create(QString uid, QString email);
    // Appends {url, today, "", ""} to the signed-in user's invoices.
    QCoro::Task<> appendInvoice(QString url);
    // The signed-in user's entries in stored order.
    QCoro::Task<QList<InvoiceEntry>> ownInvoices();
    // The entries of every document of one list request, each record with
    // the id of its document.
    QCoro::Task<QList<ManagementRecord>> allInvoices();
    // Set "paid" / "shipped" of the record's entry to today.
    QCoro::Task<> markPaid(ManagementRecord record);
    QCoro::Task<> markShipped(ManagementRecord record);
    // Drops the signed-in user's entry with this url; nothing is written when
    // there is none.
    QCoro::Task<> removeInvoice(QString url);
    // The "rool" of an account ("" when the field is absent).
    QCoro::Task<QString> role(QString uid);

    void setMaxAttempts(int attempts) { m_maxAttempts = attempts; }
    // The source of "today" (local date by default), for tests.
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }

private:
    enum class Edit { Append, MarkPaid, MarkShipped, Remove };
    // Edits the list in place; false when there is nothing to write.
    bool applyEdit(QList<InvoiceEntry> &entries, Edit edit, const QString &url) const;
    QCoro::Task<> changeInvoices(QString documentId, Edit edit, QString url);
    // One write with the read version as precondition: false on a conflict
    // (unless lastAttempt, when the conflict is thrown).
    QCoro::Task<bool> writeIfUnchanged(QString documentId, QVariantList invoices, QString updateTime,
                                       bool lastAttempt);

    FirestoreClient *m_firestore;
    AuthClient *m_auth;
    int m_maxAttempts = defaultMaxAttempts;
    std::function<QDate()> m_today;
};

} // namespace lyra
