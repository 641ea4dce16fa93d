/*
 * Keeps the per-account documents of the "users" collection: it creates them, reads one user's or
 * every user's invoice entries, and edits one entry by url. Every edit goes through
 * changeInvoices, which reads the document with its updateTime, lets applyEdit change the decoded
 * list in memory, and hands the whole list to writeIfUnchanged with that updateTime as
 * precondition. A lost race makes writeIfUnchanged return false, and the loop backs off at random
 * and starts over from a fresh read. Only the last attempt lets a conflict escape as an exception.
 * The signed-in user's uid comes from AuthClient::currentUser, which throws NotSignedIn when
 * nobody is signed in.
 */
#include "cloud/account_documents.h"

#include "cloud/auth_client.h"
#include "cloud/cloud_errors.h"
#include "cloud/firestore_client.h"
#include "core/accounts/entry_date.h"
#include "core/utilities/debug_log.h"

#include <QRandomGenerator>
#include <QCoroTimer>

#include <chrono>
#include <optional>

namespace lyra {

namespace {

const QString users = QStringLiteral("users");
const QString invoicesKey = QStringLiteral("invoices");

// FAILED_PRECONDITION and ABORTED both mean the document moved on since it was read, so they are
// retried rather than reported.
bool isConflict(const FirestoreError &e)
{
    return e.status() == QLatin1String("FAILED_PRECONDITION") || e.status() == QLatin1String("ABORTED");
}

} // namespace

// m_today defaults to the local date; setToday replaces it, and every appended or marked date is
// taken through it.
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
    // setDocument sends a PATCH without an update mask and replaces the whole stored document, so
    // calling this for an existing account clears its invoice list.
    co_await m_firestore->setDocument(users, uid, fields);
}

// Returns true when the write went through and false when the caller should read again; any other
// failure is rethrown as it came.
QCoro::Task<bool> AccountDocuments::writeIfUnchanged(QString documentId, QVariantList invoices,
                                                     QString updateTime, bool lastAttempt)
{
    FirestorePrecondition unchanged;
    unchanged.updateTime = updateTime;
    QVariantMap fields;
    fields.insert(invoicesKey, invoices);
    // Keeps a PERMISSION_DENIED refusal past the catch block, because the follow-up read needs a
    // co_await and a co_await cannot appear inside a handler.
    std::optional<FirestoreError> refusal;
    try {
        co_await m_firestore->updateDocument(users, documentId, std::move(fields), std::move(unchanged));
        co_return true;
    } catch (const FirestoreError &e) {
        if (isConflict(e)) {
            // On the final attempt the conflict is rethrown, so the caller learns why the edit
            // gave up instead of seeing a silent return.
            if (lastAttempt)
                throw;
            co_return false;
        }
        if (e.status() != QLatin1String("PERMISSION_DENIED"))
            throw;
        refusal = e;
    }
    // The rules judge a write before its precondition, against the list as
    // stored now: a write based on an outdated list is refused as if it were
    // not allowed. When the document has changed since our read, that was a
    // conflict; otherwise the refusal stands.
    const FirestoreDocument now = co_await m_firestore->getDocument(users, documentId);
    // Example: the list was read at time T and the write was refused. If the reread still shows T,
    // nothing changed, so the refusal is real and is thrown. If it shows a later time, the refusal
    // is treated as a conflict and retried, except on the last attempt.
    if (now.updateTime == updateTime || lastAttempt)
        throw *refusal;
    co_return false;
}

// Append never looks for duplicates, so appending a url twice gives two entries; the other edits
// act only on the first entry with that url.
bool AccountDocuments::applyEdit(QList<InvoiceEntry> &entries, Edit edit, const QString &url) const
{
    if (edit == Edit::Append) {
        // The new entry holds the url, today's date text and two empty fields.
        entries.append({url, entryDateText(m_today()), QString(), QString()});
        return true;
    }
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries.at(i).url != url)
            continue;
        // A mark edit overwrites any date already set, so marking twice moves the date to today.
        if (edit == Edit::Remove)
            entries.removeAt(i);
        else
            (edit == Edit::MarkShipped ? entries[i].shipped : entries[i].paid) = entryDateText(m_today());
        return true;
    }
    if (edit == Edit::Remove)
        return false; // nothing to drop, nothing to write
    // Marking an absent url throws InvoiceEntryError, which leaves the retry loop at once without
    // any write.
    throw InvoiceEntryError("no invoice entry with this address");
}

// Each attempt starts from a fresh read, so the edit is applied to the latest stored list rather
// than replayed on a stale one.
QCoro::Task<> AccountDocuments::changeInvoices(QString documentId, Edit edit, QString url)
{
    for (int attempt = 1; attempt <= m_maxAttempts; ++attempt) {
        if (attempt > 1) {
            // Someone changed the document between our read and write: back
            // off a random while, growing with each attempt, and start over.
            qCDebug(lcCloud) << "invoice list changed meanwhile, attempt" << attempt;
            // spread is 10·2^min(attempt,5) ms and bounded gives 0..spread-1: attempt 2 waits up
            // to 39 ms, attempt 3 up to 79, attempt 4 up to 159, and attempt 5 onward up to 319.
            const int spread = 10 << std::min(attempt, 5);
            co_await QCoro::sleepFor(std::chrono::milliseconds(QRandomGenerator::global()->bounded(spread)));
        }
        FirestoreDocument doc = co_await m_firestore->getDocument(users, documentId);
        QList<InvoiceEntry> entries = readInvoices(doc.fields.value(invoicesKey));
        // false means Remove found no entry; returning here avoids a write that would change
        // nothing.
        if (!applyEdit(entries, edit, url))
            co_return;
        // The last attempt passes lastAttempt, so on that attempt writeIfUnchanged either succeeds
        // or throws.
        if (co_await writeIfUnchanged(documentId, invoicesField(entries), doc.updateTime, attempt >= m_maxAttempts))
            co_return;
    }
}

QCoro::Task<> AccountDocuments::appendInvoice(QString url)
{
    const QString uid = m_auth->currentUser().uid;
    co_await changeInvoices(uid, Edit::Append, url);
}

QCoro::Task<QList<InvoiceEntry>> AccountDocuments::ownInvoices()
{
    const QString uid = m_auth->currentUser().uid;
    const FirestoreDocument doc = co_await m_firestore->getDocument(users, uid);
    co_return readInvoices(doc.fields.value(invoicesKey));
}

// Gathers only what a single listCollection request returns. Each record carries its document id,
// so markPaid and markShipped can edit the right account's document.
QCoro::Task<QList<ManagementRecord>> AccountDocuments::allInvoices()
{
    const QList<FirestoreDocument> docs = co_await m_firestore->listCollection(users);
    QList<ManagementRecord> records;
    for (const FirestoreDocument &doc : docs)
        records += managementRecords(readInvoices(doc.fields.value(invoicesKey)), doc.id);
    co_return records;
}

QCoro::Task<> AccountDocuments::markPaid(ManagementRecord record)
{
    co_await changeInvoices(record.documentId, Edit::MarkPaid, record.url);
}

QCoro::Task<> AccountDocuments::markShipped(ManagementRecord record)
{
    co_await changeInvoices(record.documentId, Edit::MarkShipped, record.url);
}

QCoro::Task<> AccountDocuments::removeInvoice(QString url)
{
    const QString uid = m_auth->currentUser().uid;
    co_await changeInvoices(uid, Edit::Remove, url);
}

QCoro::Task<QString> AccountDocuments::role(QString uid)
{
    const FirestoreDocument doc = co_await m_firestore->getDocument(users, uid);
    // An absent field gives an invalid QVariant, whose toString is empty.
    co_return doc.fields.value(QStringLiteral("rool")).toString();
}

} // namespace lyra
