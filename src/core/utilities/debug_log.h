#pragma once
// The debug log: the product's own debug lines go, word for word, to the
// category "lyra"; technical detail goes to the sub-categories. Tokens,
// passwords and keys never reach any of them.

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcLyra)     // "lyra": the product's debug lines
Q_DECLARE_LOGGING_CATEGORY(lcStore)    // "lyra.store"
Q_DECLARE_LOGGING_CATEGORY(lcCatalog)  // "lyra.catalogue"
Q_DECLARE_LOGGING_CATEGORY(lcCloud)    // "lyra.cloud"
Q_DECLARE_LOGGING_CATEGORY(lcInvoice)  // "lyra.invoice"
Q_DECLARE_LOGGING_CATEGORY(lcApp)      // "lyra.app"

namespace lyra {
// Writes one debug line to the "lyra" category exactly as given.
void debugLine(const QString &line);
} // namespace lyra
