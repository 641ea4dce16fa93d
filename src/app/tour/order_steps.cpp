// The order path in the tour: the catalogue with its item window, adding
// items, the cart empty and filled with a coupon and delivery, the buyer's
// details refused empty, then filled and issued.

#include "tour/tour.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace lyra::tour {
namespace {

// Sends a press with the left button held, then a release with no buttons, at the same window
// point. sendEvent delivers both before returning.
void tapAt(QQuickWindow *window, QPointF point)
{
    const QPointF global = window->mapToGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, point, point, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, point, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
}

// The catalogue has finished loading when its list is shown.
QCoro::Task<> waitForCatalogue(Tour &tour)
{
    // Allows up to 30 seconds for the list to exist and again for it to fill.
    QQuickItem *list = co_await tour.need(QStringLiteral("itemList"), 30000);
    // The list counts as loaded only above one entry: with count 1 the wait goes on until the
    // timeout.
    co_await tour.ui().waitUntil([list] { return list->isVisible() && list->property("count").toInt() > 1; },
                                 30000);
}

QCoro::Task<> typeInto(Tour &tour, QString objectName, QString text)
{
    // The field is awaited through need first, so typing never targets a missing item.
    tour.ui().type(co_await tour.need(objectName), text);
}

// The mobile flag chooses between drawer navigation and desktop panes. Pictures 30 to 38 are taken
// in the same order for both shells.
QCoro::Task<> order(Tour &tour, bool mobile)
{
    auto open = [&](const QString &page) -> QCoro::Task<> {
        if (mobile) {
            // The management page has no menu button: the drawer opens by a drag from the edge.
            QQuickItem *menu = tour.ui().find(QStringLiteral("menuWidget"));
            if (menu && menu->isVisible()) {
                co_await tour.clickOn(QStringLiteral("menuWidget"));
            } else {
                QQuickWindow *window = tour.ui().window();
                // Drags from x=5 at half height across 0.6 of the width; in a 400-pixel-wide
                // window that is 240 pixels.
                co_await tour.ui().dragX(QPointF(5, window->height() / 2.0), window->width() * 0.6);
            }
            co_await tour.clickOn(QStringLiteral("menuItem_") + page);
        } else {
            // No desktop pane carries the catalogue's title, so "Оборудование" maps to the
            // pane_Главная pane and other titles keep their own name.
            co_await tour.clickOn(QStringLiteral("pane_") + (page == QStringLiteral("Оборудование")
                                                                 ? QStringLiteral("Главная")
                                                                 : page));
        }
        // Leaves time for the chosen page to appear before the next lookup.
        co_await tour.ui().pause(400);
    };

    co_await open(QStringLiteral("Корзина"));
    co_await tour.need(QStringLiteral("emptyCart"));
    co_await tour.grab(QStringLiteral("30-cart-empty"));

    co_await open(QStringLiteral("Оборудование"));
    co_await waitForCatalogue(tour);
    co_await tour.grab(QStringLiteral("31-catalogue"));

    QList<QQuickItem *> rows = tour.ui().findAll(QStringLiteral("itemRow"));
    if (rows.size() < 2)
        throw std::runtime_error("the catalogue shows fewer than two rows");
    // The row's text, not its button: opens the item window.
    QQuickItem *first = rows.first();
    // Clicking the row itself rather than its add button opens the item window.
    tour.ui().click(first);
    co_await tour.need(QStringLiteral("itemWindowContent"));
    co_await tour.grab(QStringLiteral("32-item-window"));
    // A tap outside closes it.
    tapAt(tour.ui().window(), QPointF(6, tour.ui().window()->height() - 6));
    // Gives the item window time to close before the add buttons are looked up.
    co_await tour.ui().pause(400);

    QList<QQuickItem *> buttons = tour.ui().findAll(QStringLiteral("addButton"));
    // Adds the first and third catalogue items, indices 0 and 2.
    tour.ui().click(buttons.at(0));
    tour.ui().click(buttons.at(2));
    co_await tour.ui().pause(400);
    co_await tour.grab(QStringLiteral("33-catalogue-added"));

    co_await open(QStringLiteral("Корзина"));
    co_await tour.need(QStringLiteral("cartLines"));
    co_await tour.grab(QStringLiteral("34-cart-filled"));

    // Raises a quantity twice through the item named plus, then applies the 3% chip.
    co_await tour.clickOn(QStringLiteral("plus"));
    co_await tour.clickOn(QStringLiteral("plus"));
    co_await tour.clickOn(QStringLiteral("chip_3%"));
    // The address field is typed into only after delivery has been switched on.
    co_await tour.clickOn(QStringLiteral("deliveryToggle"));
    co_await typeInto(tour, QStringLiteral("addressField"), QStringLiteral("Казань, ул. Баумана 1"));
    co_await tour.ui().pause(300);
    co_await tour.grab(QStringLiteral("35-cart-coupon-delivery"));

    co_await tour.clickOn(QStringLiteral("goOnButton"));
    co_await tour.need(QStringLiteral("customerData"));
    co_await tour.ui().pause(500);
    // Issuing with all buyer fields empty brings up the error messages captured next.
    co_await tour.clickOn(QStringLiteral("issueButton"));
    co_await tour.ui().pause(300);
    co_await tour.grab(QStringLiteral("36-customer-errors"));

    co_await typeInto(tour, QStringLiteral("buyerField"), QStringLiteral("ИП Соколов Игорь Петрович"));
    co_await typeInto(tour, QStringLiteral("innField"), QStringLiteral("7700123456"));
    co_await typeInto(tour, QStringLiteral("addressField"), QStringLiteral("123120, г. Владимировка, ул. Ленина, д.7а"));
    co_await typeInto(tour, QStringLiteral("phoneField"), QStringLiteral("+7 (900) 555 00 55"));
    co_await tour.grab(QStringLiteral("37-customer-filled"));
    co_await tour.clickOn(QStringLiteral("issueButton"));
    // The snackBar after the second issue marks success; up to 30 seconds are allowed.
    co_await tour.need(QStringLiteral("snackBar"), 30000);
    co_await tour.ui().pause(600);
    co_await tour.grab(QStringLiteral("38-issued"));
}

Registration a("desktop-30-order", "desktop", [](Tour &tour) { return order(tour, false); });
Registration b("mobile-30-order", "mobile", [](Tour &tour) { return order(tour, true); });

} // namespace
} // namespace lyra::tour
