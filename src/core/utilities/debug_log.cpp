/*
 * Defines the logging categories the header declares and writes the product's debug lines to the
 * "lyra" one.
 */
#include "core/utilities/debug_log.h"

Q_LOGGING_CATEGORY(lcLyra, "lyra")
Q_LOGGING_CATEGORY(lcStore, "lyra.store")
Q_LOGGING_CATEGORY(lcCatalog, "lyra.catalogue")
Q_LOGGING_CATEGORY(lcCloud, "lyra.cloud")
Q_LOGGING_CATEGORY(lcInvoice, "lyra.invoice")
Q_LOGGING_CATEGORY(lcApp, "lyra.app")

namespace lyra {
void debugLine(const QString &line)
{
    // noquote keeps the line free of the quotes QDebug puts around strings.
    qCDebug(lcLyra).noquote() << line;
}
} // namespace lyra
