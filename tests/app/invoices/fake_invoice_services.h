/*
 * Provides test doubles for invoice services: FakeInvoiceData holds lists the test fills, records
 * of mark and remove calls, call counters and a Gate. Each fake coroutine waits at gate.pass(),
 * then fails if failWith is set, and otherwise answers from or changes that data. fakeServices
 * wraps them as InvoiceServices callables that capture the raw data pointer, so the data must
 * outlive the services. storageUrl and shownName build the address and the displayed file name for
 * an invoice number.
 */
#pragma once
// Invoice services over data held in the test, with a gate that holds the
// answers back until the test opens it (to see what the screen shows
// meanwhile, or to let loads finish out of order).

#include "screens/invoice_services.h"

#include <QCoroSignal>
#include <QObject>

#include <memory>
#include <stdexcept>

namespace lyra::testing {

// The test sets closed directly, and open() releases every coroutine waiting in pass().
class Gate : public QObject {
    Q_OBJECT
public:
    bool closed = false;
    void open()
    {
        // closed is cleared before the signal, so calls that start after a resumed waiter pass
        // straight through.
        closed = false;
        emit opened();
    }
    QCoro::Task<> pass()
    {
        // closed is checked once on entry, so a call made while the gate is open never waits, even
        // if the gate closes later.
        if (closed)
            co_await qCoro(this, &Gate::opened);
    }
signals:
    void opened();
};

struct FakeInvoiceData {
    bool signedIn = true;
    QList<InvoiceEntry> own;
    QList<ManagementRecord> all;
    QString failWith; // every call throws this while set
    QList<ManagementRecord> markedPaid;
    QList<ManagementRecord> markedShipped;
    QStringList removed;
    QByteArray file = "%PDF-1.4 not really";
    // The counters increase before the gate, so they include loads that are still held back.
    int ownCalls = 0;
    int allCalls = 0;
    Gate gate;
};

inline QCoro::Task<QList<InvoiceEntry>> fakeOwn(FakeInvoiceData *d)
{
    ++d->ownCalls;
    // The list is copied before waiting. A held-back load therefore answers with the data as it
    // was when the load was asked for, even if the test changes own before opening the gate.
    const QList<InvoiceEntry> snapshot = d->own; // as read when asked
    co_await d->gate.pass();
    // The failure is checked after the gate, so the test can set failWith while calls are waiting
    // and those calls still fail.
    if (!d->failWith.isEmpty())
        throw std::runtime_error(d->failWith.toStdString());
    co_return snapshot;
}

inline QCoro::Task<QList<ManagementRecord>> fakeAll(FakeInvoiceData *d)
{
    ++d->allCalls;
    const QList<ManagementRecord> snapshot = d->all;
    co_await d->gate.pass();
    if (!d->failWith.isEmpty())
        throw std::runtime_error(d->failWith.toStdString());
    co_return snapshot;
}

inline QCoro::Task<> fakeMark(FakeInvoiceData *d, ManagementRecord record, bool shipped)
{
    co_await d->gate.pass();
    if (!d->failWith.isEmpty())
        throw std::runtime_error(d->failWith.toStdString());
    (shipped ? d->markedShipped : d->markedPaid).append(record);
    // Every record in all with the same url is updated with the fixed day that today returns, and
    // its status becomes paid or shipped.
    for (ManagementRecord &r : d->all) {
        if (r.url == record.url) {
            (shipped ? r.shipped : r.paid) = QStringLiteral("16.12.2026");
            r.status = shipped ? QStringLiteral("shipped") : QStringLiteral("paid");
        }
    }
}

inline QCoro::Task<> fakeRemove(FakeInvoiceData *d, QString url)
{
    co_await d->gate.pass();
    if (!d->failWith.isEmpty())
        throw std::runtime_error(d->failWith.toStdString());
    d->removed.append(url);
}

inline QCoro::Task<QByteArray> fakeDownload(FakeInvoiceData *d)
{
    co_await d->gate.pass();
    // Downloads fail with DownloadError, while the other fakes throw std::runtime_error.
    if (!d->failWith.isEmpty())
        throw DownloadError(d->failWith.toStdString());
    QByteArray copy = d->file; // the task's return may move from what it is given
    co_return copy;
}

inline InvoiceServices fakeServices(FakeInvoiceData *d)
{
    InvoiceServices s;
    s.isSignedIn = [d] { return d->signedIn; };
    s.ownInvoices = [d] { return fakeOwn(d); };
    s.allInvoices = [d] { return fakeAll(d); };
    s.markPaid = [d](ManagementRecord r) { return fakeMark(d, std::move(r), false); };
    s.markShipped = [d](ManagementRecord r) { return fakeMark(d, std::move(r), true); };
    s.removeInvoice = [d](QString url) { return fakeRemove(d, std::move(url)); };
    // The address is ignored, and every download returns the same bytes from file.
    s.download = [d](QUrl) { return fakeDownload(d); };
    s.today = [] { return QDate(2026, 12, 16); };
    return s;
}

inline QString storageUrl(const QString &number)
{
    // The number goes between a fixed prefix and the ".pdf" suffix with its query, as in the
    // cloud's download addresses.
    return QStringLiteral("http://127.0.0.1:1/v0/b/demo-lyra.appspot.com/o/invoices%2F"
                          "%D0%A1%D1%87%D0%B5%D1%82%20%D0%93%D0%9A%D0%9F1-")
           + number + QStringLiteral(".pdf?alt=media&token=t");
}

inline QString shownName(const QString &number)
{
    return QStringLiteral("Счет ГКП1-") + number + QStringLiteral(".pdf");
}

} // namespace lyra::testing
