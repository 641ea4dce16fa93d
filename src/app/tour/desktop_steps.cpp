// The desktop shell's tour: the sign-in flow, then every pane.

#include "tour/tour.h"

#include <QQuickItem>

namespace lyra::tour {
namespace {

// Walks from the login screen to the sign-up and reset screens and back, and ends on a refused
// sign-in with its message shown.
QCoro::Task<> signInFlow(Tour &tour)
{
    co_await tour.need(QStringLiteral("loginScreen"));
    co_await tour.grab(QStringLiteral("01-login"));

    // Submitting empty fields shows both messages.
    co_await tour.clickOn(QStringLiteral("submit"));
    co_await tour.grab(QStringLiteral("02-login-messages"));

    co_await tour.clickOn(QStringLiteral("toSignUp"));
    co_await tour.need(QStringLiteral("signUpScreen"));
    co_await tour.grab(QStringLiteral("03-signup"));
    co_await tour.clickOn(QStringLiteral("toLogin"));

    // The previous click returned to the login screen, which is where toReset is found.
    co_await tour.clickOn(QStringLiteral("toReset"));
    co_await tour.need(QStringLiteral("resetPasswordScreen"));
    co_await tour.grab(QStringLiteral("04-reset"));
    co_await tour.clickOn(QStringLiteral("toLogin"));

    co_await tour.need(QStringLiteral("loginScreen"));
    // A wrong password for a known account makes the refusal appear, which the snackBar wait then
    // requires.
    co_await tour.signIn(Tour::customerEmail(), QStringLiteral("wrong-password"));
    co_await tour.need(QStringLiteral("snackBar"));
    co_await tour.grab(QStringLiteral("05-login-refused"));
}

QCoro::Task<> panes(Tour &tour)
{
    co_await tour.ui().pause(4200); // the refusal message goes away
    co_await tour.signIn(Tour::customerEmail(), Tour::customerPassword());
    // Waits up to 15000 ms for the home widget after a real sign-in.
    co_await tour.need(QStringLiteral("myPageWidget"), 15000);
    co_await tour.grab(QStringLiteral("10-home"));

    // Each pane click is followed by a grab, so pictures 11 to 15 follow the panes in this order.
    co_await tour.clickOn(QStringLiteral("pane_Корзина"));
    co_await tour.grab(QStringLiteral("11-cart"));
    co_await tour.clickOn(QStringLiteral("pane_Счета"));
    co_await tour.grab(QStringLiteral("12-invoices"));
    co_await tour.clickOn(QStringLiteral("pane_Аккаунт"));
    co_await tour.grab(QStringLiteral("13-account-expanded"));
    co_await tour.clickOn(QStringLiteral("pane_Mail"));
    co_await tour.grab(QStringLiteral("14-mail"));
    co_await tour.clickOn(QStringLiteral("pane_Settings"));
    co_await tour.grab(QStringLiteral("15-settings"));

    // The date button is reached from the home pane, so that pane is chosen first.
    co_await tour.clickOn(QStringLiteral("pane_Главная"));
    co_await tour.clickOn(QStringLiteral("dateButton"));
    co_await tour.need(QStringLiteral("dateNotice"));
    co_await tour.grab(QStringLiteral("16-date-notice"));
}

// Narrows the window while keeping its height, first to 860 and then to 600 pixels wide, to
// capture the compact and minimal pane layouts.
QCoro::Task<> displayModes(Tour &tour)
{
    QQuickWindow *window = tour.ui().window();
    const QSize original = window->size();
    window->resize(860, original.height());
    co_await tour.grab(QStringLiteral("17-compact"));
    window->resize(600, original.height());
    co_await tour.grab(QStringLiteral("18-minimal"));
    // In the minimal layout the pane is opened through its menu button.
    co_await tour.clickOn(QStringLiteral("paneMenuButton"));
    co_await tour.grab(QStringLiteral("19-minimal-pane-open"));
    co_await tour.clickOn(QStringLiteral("pane_Главная"));
    // Restores the saved size so later steps see the layout they started with.
    window->resize(original);
    co_await tour.ui().pause(300);
}

// Steps run in sorted name order, so the number fixes the order: desktop-10 and desktop-20 come
// first, then desktop-30-order and desktop-40-invoices, and desktop-90 comes last.
Registration a("desktop-10-sign-in-flow", "desktop", signInFlow);
Registration b("desktop-20-panes", "desktop", panes);
Registration c("desktop-90-display-modes", "desktop", displayModes);

} // namespace
} // namespace lyra::tour
