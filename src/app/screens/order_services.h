#pragma once
// What the order screens (catalogue, cart, buyer's details) need from the
// rest of the program, as one set of calls. The program fills it from its
// services at start; tests fill it with their own. A missing call leaves the
// screen working without that part (a service still missing at set-up).

#include "core/models/cart_item.h"
#include "core/models/hardware.h"
#include "invoice/invoice_arguments.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace lyra {

namespace store {
class Box;
class BoxStore;
}
class AppServices;

using InvoiceArguments = invoice::InvoiceArguments;

// Progress of a price-list download: bytes so far and the size when known (-1).
using DownloadProgress = std::function<void(qint64 received, qint64 total)>;

struct OrderServices {
    // The open box "cart" (start-up opened it); null while there is none.
    std::function<store::Box *()> cartBox;

    // Cart operations.
    std::function<QCoro::Task<double>()> cartSum;
    std::function<QCoro::Task<double>()> cartNds;
    std::function<QCoro::Task<QList<QStringList>>()> cartRows;
    std::function<QCoro::Task<>(std::shared_ptr<Hardware>)> addToCart;
    // Sets a line's count in memory at once and saves the line.
    std::function<QCoro::Task<>(std::shared_ptr<CartItem>, int)> setCount;

    // Catalogue: the search and the refresh check. The refresh reads the
    // screen's current list only once the date endpoint has answered, reports
    // the download's progress and whether it downloaded; it throws when the
    // check failed.
    using Items = QList<std::shared_ptr<Hardware>>;
    std::function<QCoro::Task<Items>(QString)> containsItems;
    std::function<QCoro::Task<bool>(std::function<Items()> currentItems, DownloadProgress)>
        refreshCatalogue;

    // Accounts and issuing.
    std::function<bool()> isSignedIn;
    std::function<QCoro::Task<QString>(InvoiceArguments)> generatePdfInvoice;
    std::function<QCoro::Task<>(QString url)> addDatabaseField;

    // The program's services (AppServices::instance()); every call copes with
    // a service that is not there yet.
    static OrderServices current();
    static OrderServices fromApp(AppServices *(*app)());
    // The cart and catalogue calls over one box store (the rest left empty).
    static OrderServices forStore(store::BoxStore *store);
};

} // namespace lyra
