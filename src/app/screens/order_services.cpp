/*
 * Builds OrderServices call sets. forStore binds the cart and catalogue calls to one box store.
 * fromApp resolves AppServices through a function pointer on every call, so a service set up after
 * the screen was made is still picked up. need() turns an absent AppServices into a MissingService
 * exception. The helpers refreshWith, issueWith and addDatabaseFieldWith adapt the catalogue
 * refresh, the invoice generator and the account documents to the shapes of the callables.
 */
#include "screens/order_services.h"

#include "app_services.h"
#include "cloud/account_documents.h"
#include "cloud/auth_client.h"
#include "cloud/catalogue_refresh.h"
#include "core/models/cart_item.h"
#include "core/models/cart_model.h"
#include "core/models/data_base_model.h"
#include "core/store/box_store.h"
#include "core/utilities/debug_log.h"
#include "invoice/payment_document.h"
#include "invoice/upload_file.h"

namespace lyra {

namespace {

// Derives from std::runtime_error, so any handler that catches std::exception also catches a
// missing service.
class MissingService : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Calls the accessor anew each time and never caches its result, so a later set-up takes effect on
// the next call.
AppServices *need(AppServices *(*app)())
{
    AppServices *services = app();
    if (!services)
        throw MissingService("the program's services are not set up");
    return services;
}

QCoro::Task<bool> refreshWith(AppServices *services, std::function<OrderServices::Items()> currentItems,
                              DownloadProgress progress)
{
    // One refresh object per check; it lives as long as the check runs.
    auto refresh = std::make_unique<CatalogueRefresh>(services->network(), services->settings().supplierUrl,
                                                      services->boxStore());
    // The raw pointer serves the lambda and the co_await, while the unique_ptr keeps the object
    // alive in the coroutine frame until it returns. Making r the connection context drops the
    // connection when r is destroyed.
    CatalogueRefresh *r = refresh.get();
    QObject::connect(r, &CatalogueRefresh::progressChanged, r,
                     [r, progress] {
                         // An empty progress callback is allowed and simply skipped.
                         if (progress)
                             progress(r->bytesReceived(), r->bytesTotal());
                     });
    const auto outcome = co_await r->check(std::move(currentItems));
    // Only Outcome::Downloaded gives true; every other outcome gives false, and a failed check
    // surfaces as an exception from check().
    co_return outcome == CatalogueRefresh::Outcome::Downloaded;
}

QCoro::Task<QString> issueWith(AppServices *services, InvoiceArguments a)
{
    // Checked first because the invoice filer below is built from both the auth client and the
    // network.
    if (!services->auth() || !services->network())
        throw MissingService("the account service is not set up");
    co_return co_await invoice::generatePdfInvoice(
        a.couponText, a.buyerLine, a.deliveryText, a.deliveryCostText, a.totalText, a.vatText,
        a.amountInWords, a.dateText, a.cartRows, a.lineCountText,
        invoice::storageInvoiceFiler(services->settings(), services->auth(), services->network()),
        services->assetsDirectory(), services->settings().webAddress);
}

QCoro::Task<> addDatabaseFieldWith(AppServices *services, QString url)
{
    // A missing account documents service throws instead of silently skipping the append.
    if (!services->accounts())
        throw MissingService("the account documents are not set up");
    // Waits for the update, so a failed write is reported, not taken as done.
    co_await services->accounts()->appendInvoice(url);
    debugLine(QStringLiteral("Номер счета добавлен в аккаунт"));
}

} // namespace

OrderServices OrderServices::forStore(store::BoxStore *boxes)
{
    OrderServices s;
    // The boxes pointer is captured raw and must outlive the returned call set.
    s.cartBox = [boxes]() -> store::Box * {
        try {
            return boxes->box<CartItem>(QStringLiteral("cart"));
        } catch (const std::exception &) {
            // A failed box lookup becomes null, so callers test for the box rather than catch.
            return nullptr; // start-up has not opened it (yet)
        }
    };
    // Each call builds a fresh CartModel over the same store, so no model state carries over
    // between calls.
    s.cartSum = [boxes] { return CartModel(*boxes).sum(); };
    s.cartNds = [boxes] { return CartModel(*boxes).nds(); };
    s.cartRows = [boxes] { return CartModel(*boxes).cartList(); };
    s.addToCart = [boxes](std::shared_ptr<Hardware> item) { return CartModel(*boxes).addToCart(*item); };
    s.setCount = [boxes](std::shared_ptr<CartItem> line, int count) {
        return CartModel(*boxes).setCount(std::move(line), count);
    };
    s.containsItems = [boxes](QString query) { return DataBaseModel(*boxes).containsItems(std::move(query)); };
    return s;
}

OrderServices OrderServices::current()
{
    return fromApp(&AppServices::instance);
}

OrderServices OrderServices::fromApp(AppServices *(*app)())
{
    OrderServices s;
    // With no AppServices the cart box is reported as null and nothing is thrown.
    s.cartBox = [app]() -> store::Box * {
        AppServices *services = app();
        if (!services)
            return nullptr;
        try {
            return services->boxStore().box<CartItem>(QStringLiteral("cart"));
        } catch (const std::exception &) {
            return nullptr; // start-up has not opened it (yet)
        }
    };
    // The lambda is not a coroutine, so need() runs when the call is made. A missing AppServices
    // therefore throws at the call, before any task exists, not when the task is awaited.
    s.cartSum = [app] { return CartModel(need(app)->boxStore()).sum(); };
    s.cartNds = [app] { return CartModel(need(app)->boxStore()).nds(); };
    s.cartRows = [app] { return CartModel(need(app)->boxStore()).cartList(); };
    s.addToCart = [app](std::shared_ptr<Hardware> item) {
        return CartModel(need(app)->boxStore()).addToCart(*item);
    };
    s.setCount = [app](std::shared_ptr<CartItem> line, int count) {
        return CartModel(need(app)->boxStore()).setCount(std::move(line), count);
    };
    s.containsItems = [app](QString query) {
        return DataBaseModel(need(app)->boxStore()).containsItems(std::move(query));
    };
    s.refreshCatalogue = [app](std::function<Items()> currentItems, DownloadProgress progress) {
        return refreshWith(need(app), std::move(currentItems), std::move(progress));
    };
    // The only call here that never throws; an absent AppServices means not signed in.
    s.isSignedIn = [app] {
        AppServices *services = app();
        return services && services->signedIn();
    };
    s.generatePdfInvoice = [app](InvoiceArguments arguments) {
        return issueWith(need(app), std::move(arguments));
    };
    s.addDatabaseField = [app](QString url) { return addDatabaseFieldWith(need(app), std::move(url)); };
    return s;
}

} // namespace lyra
