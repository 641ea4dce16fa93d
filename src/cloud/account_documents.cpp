#include "cloud/account_documents.h"

#include "cloud/auth_client.h"
#include "cloud/cloud_errors.h"
#include "cloud/firestore_client.h"
#include "core/accounts/entry_date.h"
#include "core/utilities/debug_log.h"

#include <QRandomGenerator>
#include <QCoroTimer>

#include <chrono>

namespace lyra {

namespace {

const QString users = QStringLiteral("users");
const QString invoicesKey = QStringLiteral("invoices");

bool isConflict(const FirestoreError &e)
{
    return e.status() == QLatin1String("FAILED_PRECONDITION") || e.status() == QLatin1String("ABORTED");
}

} // namespace

AccountDocuments::AccountDocuments(FirestoreClient *firestore, AuthClient *auth)
    : m_firestore(firestore)
    , m_auth(auth)
    , m_today([] { return QDate::currentDate(); })
{
}

QCoro::Task<> AccountDocuments::create(QString uid, QString email)
{
    // (Built before the co_await: g++ 12 cannot take a braced list there.)
    QVariantMap fields;
    fields.insert(QStringLiteral("email"), email.trimmed());
    fields.insert(QStringLiteral("rool"), QStringLiteral("customer"));
    co_await m_firestore->setDocument(users, uid, fields);
}

QCoro::Task<> AccountDocuments::changeInvoices(QString documentId, Change change)
{
    for (int attempt = 1;; ++attempt) {
        const FirestoreDocument doc = co_await m_firestore->getDocument(users, documentId);
        QList<InvoiceEntry> entries = readInvoices(doc.fields.value(invoicesKey));
        if (!change(entries))
            co_return;
        bool conflict = false;
        try {
            FirestorePrecondition unchanged;
            unchanged.updateTime = doc.updateTime;
            QVariantMap fields;
            fields.insert(invoicesKey, invoicesField(entries));
            co_await m_firestore->updateDocument(users, documentId, fields, unchanged);
            co_return;
        } catch (const FirestoreError &e) {
            if (!isConflict(e) || attempt >= m_maxAttempts)
                throw;
            conflict = true;
        }
        if (conflict) {
            // Someone changed the document between our read and write: back
            // off a random while, growing with each attempt, and start over.
            qCDebug(lcCloud) << "invoice list changed meanwhile, attempt" << attempt;
            const int spread = 10 << std::min(attempt, 6);
            co_await QCoro::sleepFor(std::chrono::milliseconds(QRandomGenerator::global()->bounded(spread)));
        }
    }
}

QCoro::Task<> AccountDocuments::appendInvoice(QString url)
{
    const QString uid = m_auth->currentUser().uid;
    co_await changeInvoices(uid, [this, url](QList<InvoiceEntry> &entries) {
        entries.append({url, entryDateText(m_today()), QString(), QString()});
        return true;
    });
}

QCoro::Task<QList<InvoiceEntry>> AccountDocuments::ownInvoices()
{
    const QString uid = m_auth->currentUser().uid;
    const FirestoreDocument doc = co_await m_firestore->getDocument(users, uid);
    co_return readInvoices(doc.fields.value(invoicesKey));
}

QCoro::Task<QList<ManagementRecord>> AccountDocuments::allInvoices()
{
    const QList<FirestoreDocument> docs = co_await m_firestore->listCollection(users);
    QList<ManagementRecord> records;
    for (const FirestoreDocument &doc : docs)
        records += managementRecords(readInvoices(doc.fields.value(invoicesKey)), doc.id);
    co_return records;
}

QCoro::Task<> AccountDocuments::mark(ManagementRecord record, bool shipped)
{
    co_await changeInvoices(record.documentId, [this, url = record.url, shipped](QList<InvoiceEntry> &entries) {
        for (InvoiceEntry &entry : entries) {
            if (entry.url == url) {
                (shipped ? entry.shipped : entry.paid) = entryDateText(m_today());
                return true;
            }
        }
        throw InvoiceEntryError("no invoice entry with this address");
    });
}

QCoro::Task<> AccountDocuments::markPaid(ManagementRecord record)
{
    co_await mark(std::move(record), false);
}

QCoro::Task<> AccountDocuments::markShipped(ManagementRecord record)
{
    co_await mark(std::move(record), true);
}

QCoro::Task<> AccountDocuments::removeInvoice(QString url)
{
    const QString uid = m_auth->currentUser().uid;
    co_await changeInvoices(uid, [url](QList<InvoiceEntry> &entries) {
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (entries.at(i).url == url) {
                entries.removeAt(i);
                return true;
            }
        }
        return false;
    });
}

QCoro::Task<QString> AccountDocuments::role(QString uid)
{
    const FirestoreDocument doc = co_await m_firestore->getDocument(users, uid);
    co_return doc.fields.value(QStringLiteral("rool")).toString();
}

} // namespace lyra
