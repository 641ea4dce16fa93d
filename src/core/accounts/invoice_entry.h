#pragma once
// One entry of an account document's "invoices" list: four texts, the "url"
// being its identity. The status is derived from the dates every time, never
// stored.

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <stdexcept>

namespace lyra {

// An element of "invoices" that is not an entry of four texts.
class InvoiceEntryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct InvoiceEntry {
    QString url;
    QString formed;  // entry date text
    QString paid;    // "" until paid
    QString shipped; // "" until shipped

    QVariantMap toMap() const;
    // Throws InvoiceEntryError unless all four keys hold texts.
    static InvoiceEntry fromMap(const QVariantMap &map);

    bool operator==(const InvoiceEntry &other) const = default;
};

// "formed" while neither date is set, "paid" while only "shipped" is empty,
// "shipped" once "shipped" holds a date, whatever "paid" holds.
QString invoiceStatus(const InvoiceEntry &entry);

// The field "invoices" as entries: a missing field or one that is not a list
// is an empty list; a list element that is not an entry throws InvoiceEntryError.
QList<InvoiceEntry> readInvoices(const QVariant &field);

// The list back as the field's value.
QVariantList invoicesField(const QList<InvoiceEntry> &entries);

} // namespace lyra
