// The phone shell's tour: the first page, the drawer, each page, signing in
// as the administrator through the settings button, the management page.

#include "tour/tour.h"

#include <QQuickItem>

namespace lyra::tour {
namespace {

QCoro::Task<> firstPageAndDrawer(Tour &tour)
{
    co_await tour.need(QStringLiteral("PaymentPage"));
    co_await tour.grab(QStringLiteral("01-first-page"));
    co_await tour.clickOn(QStringLiteral("menuWidget"));
    co_await tour.grab(QStringLiteral("02-drawer-open"));
    co_await tour.clickOn(QStringLiteral("menuItem_Оборудование"));
    co_await tour.need(QStringLiteral("ProductList"));
    co_await tour.grab(QStringLiteral("03-catalogue"));
    co_await tour.clickOn(QStringLiteral("menuWidget"));
    co_await tour.clickOn(QStringLiteral("menuItem_Корзина"));
    co_await tour.need(QStringLiteral("CartPage"));
    co_await tour.grab(QStringLiteral("04-cart"));
}

QCoro::Task<> signInAsAdmin(Tour &tour)
{
    co_await tour.clickOn(QStringLiteral("settingsButton"));
    co_await tour.need(QStringLiteral("settingsScreen"));
    co_await tour.grab(QStringLiteral("05-account-page"));
    co_await tour.signIn(Tour::adminEmail(), Tour::adminPassword());
    // The shell switches to the account: the page closes, the menu grows.
    co_await tour.ui().waitUntil([&tour] { return !tour.ui().find(QStringLiteral("settingsScreen"))
                                                   || !tour.ui().find(QStringLiteral("settingsScreen"))->isVisible(); },
                                 10000);
    co_await tour.clickOn(QStringLiteral("menuWidget"));
    co_await tour.need(QStringLiteral("menuItem_Управление"), 10000);
    co_await tour.grab(QStringLiteral("06-drawer-admin"));
    co_await tour.clickOn(QStringLiteral("menuItem_Управление"));
    co_await tour.grab(QStringLiteral("07-manage"));
}

Registration a("mobile-10-first-page-and-drawer", "mobile", firstPageAndDrawer);
Registration b("mobile-20-admin", "mobile", signInAsAdmin);

} // namespace
} // namespace lyra::tour
