#pragma once
// The ten ready texts an invoice-offer is made from, in call order.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace lyra::invoice {

struct InvoiceArguments {
    QString couponText;       // "0", or "–" + percent + "%"
    QString buyerLine;
    QString deliveryText;     // the pick-up text or the delivery address line
    QString deliveryCostText; // amount text
    QString totalText;        // amount text
    QString vatText;          // amount text
    QString amountInWords;
    QString dateText;         // DD.MM.YYYY
    QList<QStringList> cartRows; // position, name, quantity, price, line total, term
    QString lineCountText;

    // From an object holding the ten members under their names; every one
    // must be there, texts as strings and cartRows as an array of arrays of
    // strings. Returns false with a reason in `error` otherwise.
    static bool fromJson(const QJsonObject &object, InvoiceArguments *out, QString *error);
};

} // namespace lyra::invoice
