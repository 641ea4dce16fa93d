/*
 * Reads invoice arguments from a JSON object, checking each member in a fixed order and stopping
 * at the first one that is missing or of the wrong type. The result is built in a local and moved
 * into out only on success, so a failure leaves out unchanged and puts the reason in error.
 */
#include "invoice/invoice_arguments.h"

#include <QJsonArray>

namespace lyra::invoice {

bool InvoiceArguments::fromJson(const QJsonObject &object, InvoiceArguments *out, QString *error)
{
    InvoiceArguments args;
    // Name and destination pairs let one loop read all nine text members. On failure, the error
    // names the first bad member in this order.
    const std::pair<const char *, QString *> texts[] = {
        {"couponText", &args.couponText},
        {"buyerLine", &args.buyerLine},
        {"deliveryText", &args.deliveryText},
        {"deliveryCostText", &args.deliveryCostText},
        {"totalText", &args.totalText},
        {"vatText", &args.vatText},
        {"amountInWords", &args.amountInWords},
        {"dateText", &args.dateText},
        {"lineCountText", &args.lineCountText},
    };
    for (const auto &[name, field] : texts) {
        const QJsonValue value = object.value(QLatin1String(name));
        // isUndefined tells a missing member from one that is present with another type, null
        // included.
        if (!value.isString()) {
            *error = QStringLiteral("%1: %2").arg(QLatin1String(name),
                                                   value.isUndefined() ? QStringLiteral("missing")
                                                                       : QStringLiteral("not a string"));
            return false;
        }
        *field = value.toString();
    }
    const QJsonValue rows = object.value(QLatin1String("cartRows"));
    if (!rows.isArray()) {
        *error = QStringLiteral("cartRows: %1").arg(rows.isUndefined() ? QStringLiteral("missing")
                                                                         : QStringLiteral("not an array"));
        return false;
    }
    const QJsonArray array = rows.toArray();
    // An empty cartRows array is accepted, and so are empty rows and rows of any length.
    for (qsizetype r = 0; r < array.size(); ++r) {
        if (!array[r].isArray()) {
            *error = QStringLiteral("cartRows[%1]: not an array").arg(r);
            return false;
        }
        QStringList row;
        const QJsonArray cells = array[r].toArray();
        for (qsizetype c = 0; c < cells.size(); ++c) {
            if (!cells[c].isString()) {
                *error = QStringLiteral("cartRows[%1][%2]: not a string").arg(r).arg(c);
                return false;
            }
            row.append(cells[c].toString());
        }
        args.cartRows.append(row);
    }
    *out = std::move(args);
    return true;
}

} // namespace lyra::invoice
