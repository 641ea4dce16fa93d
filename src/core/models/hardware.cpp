/*
 * Builds Hardware records from sixteen separate texts, from a Fields array, or from ready packed
 * Texts, and keeps each as one packed Texts value; toString gives the short form that
 * downloadDatabase logs and returns.
 */
#include "core/models/hardware.h"

namespace lyra {

Hardware::Hardware() = default;

// The arguments go into Fields in price-list column order, so nameFull lands at index 4, the index
// that search and toString read.
Hardware::Hardware(const QString &date, const QString &article, const QString &workingName,
                   const QString &modification, const QString &nameFull, const QString &price,
                   const QString &priceWithVat, const QString &seriality, const QString &productGroup,
                   const QString &deliveryTerm, const QString &coarseness, const QString &hyperCoarseness,
                   const QString &multiplicity, const QString &tnvedCode, const QString &itemStatus,
                   const QString &warrantyMonths)
    : m_texts(Fields{date, article, workingName, modification, nameFull, price, priceWithVat, seriality,
                     productGroup, deliveryTerm, coarseness, hyperCoarseness, multiplicity, tnvedCode,
                     itemStatus, warrantyMonths})
{
}

Hardware::Hardware(const Fields &fields)
    : m_texts(fields)
{
}

Hardware::Hardware(Texts texts)
    : m_texts(std::move(texts))
{
}

QString Hardware::toString() const
{
    QString text = QStringLiteral("Date: ");
    // Appends views of fields 0 and 4 without copying each into its own QString first; for example
    // date "X" and name "Bolt M6" give "Date: X, NameFull: Bolt M6".
    text.append(fieldView(0)).append(QLatin1String(", NameFull: ")).append(fieldView(4));
    return text;
}

} // namespace lyra
