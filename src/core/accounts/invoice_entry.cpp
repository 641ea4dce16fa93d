/*
 * Converts the "invoices" field of an account document to and from entries and derives each
 * entry's status. readInvoices passes each map element through fromMap, and invoicesField passes
 * each entry through toMap, so a read list written back keeps its order and its four keys.
 */
#include "core/accounts/invoice_entry.h"

namespace lyra {

QVariantMap InvoiceEntry::toMap() const
{
    return {{QStringLiteral("url"), url},
            {QStringLiteral("formed"), formed},
            {QStringLiteral("paid"), paid},
            {QStringLiteral("shipped"), shipped}};
}

InvoiceEntry InvoiceEntry::fromMap(const QVariantMap &map)
{
    auto text = [&map](const char *key) {
        const QVariant v = map.value(QLatin1String(key));
        // The type must be exactly text, so a number or null under a key throws, while an empty
        // text passes.
        if (v.typeId() != QMetaType::QString)
            throw InvoiceEntryError(std::string("invoice entry without the text \"") + key + "\"");
        return v.toString();
    };
    InvoiceEntry entry;
    entry.url = text("url");
    entry.formed = text("formed");
    entry.paid = text("paid");
    entry.shipped = text("shipped");
    return entry;
}

QString invoiceStatus(const InvoiceEntry &entry)
{
    // Example: paid "" and shipped "" give "formed"; paid "" and shipped holding a date give
    // "shipped".
    if (entry.paid.isEmpty() && entry.shipped.isEmpty())
        return QStringLiteral("formed");
    if (entry.shipped.isEmpty())
        return QStringLiteral("paid");
    return QStringLiteral("shipped");
}

QList<InvoiceEntry> readInvoices(const QVariant &field)
{
    QList<InvoiceEntry> entries;
    // An invalid QVariant for a missing field also lands here and yields an empty list.
    if (field.typeId() != QMetaType::QVariantList)
        return entries;
    const QVariantList list = field.toList();
    entries.reserve(list.size());
    for (const QVariant &item : list) {
        // One bad element fails the whole read; no partial list is returned.
        if (item.typeId() != QMetaType::QVariantMap)
            throw InvoiceEntryError("invoice entry that is not a map");
        entries.append(InvoiceEntry::fromMap(item.toMap()));
    }
    return entries;
}

QVariantList invoicesField(const QList<InvoiceEntry> &entries)
{
    QVariantList list;
    list.reserve(entries.size());
    for (const InvoiceEntry &entry : entries)
        list.append(entry.toMap());
    return list;
}

} // namespace lyra
