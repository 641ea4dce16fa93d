/*
 * Turns invoice entries into management records, computing each record's status once through
 * invoiceStatus, and picks the date that matches a record's status.
 */
#include "core/accounts/management_record.h"

namespace lyra {

QString ManagementRecord::statusDate() const
{
    if (status == QLatin1String("paid"))
        return paid;
    if (status == QLatin1String("shipped"))
        return shipped;
    // Any status other than "paid" or "shipped", including an unknown text, falls back to the
    // formed date.
    return formed;
}

ManagementRecord ManagementRecord::fromEntry(const InvoiceEntry &entry, const QString &documentId)
{
    return {entry.url, invoiceStatus(entry), entry.formed, entry.paid, entry.shipped, documentId};
}

QList<ManagementRecord> managementRecords(const QList<InvoiceEntry> &entries, const QString &documentId)
{
    QList<ManagementRecord> records;
    records.reserve(entries.size());
    for (const InvoiceEntry &entry : entries)
        records.append(ManagementRecord::fromEntry(entry, documentId));
    return records;
}

} // namespace lyra
