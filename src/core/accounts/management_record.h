#pragma once
// One invoice entry as the management screen sees it: its five texts (url,
// status, formed, paid, shipped) and the id of the account document that
// holds it, so that a change can be written to the right document.

#include "core/accounts/invoice_entry.h"

#include <QList>
#include <QString>

namespace lyra {

struct ManagementRecord {
    QString url;
    QString status; // "formed", "paid" or "shipped"
    QString formed;
    QString paid;
    QString shipped;
    QString documentId;

    // The date that belongs to the status: formed, paid or shipped.
    QString statusDate() const;

    static ManagementRecord fromEntry(const InvoiceEntry &entry, const QString &documentId);

    bool operator==(const ManagementRecord &other) const = default;
};

// The records of one document's entries, in stored order.
QList<ManagementRecord> managementRecords(const QList<InvoiceEntry> &entries, const QString &documentId);

} // namespace lyra
