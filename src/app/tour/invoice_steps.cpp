// The invoice screens in the tour. Phone layout, as the administrator: a few
// invoices are issued to his own account (some dated back, so the lists have
// more than one date heading), then moved on from the management screen's
// sheet, until his invoice list shows all three groups; then the viewer with
// its delete confirmation and the share message. Desktop, as the customer:
// his invoices in three groups (moved on by the administrator in a session
// of his own) and the share message.

#include "app_services.h"
#include "cloud/account_documents.h"
#include "cloud/auth_client.h"
#include "cloud/firestore_client.h"
#include "core/utilities/amount.h"
#include "core/utilities/invoice_texts.h"
#include "invoice/invoice_document.h"
#include "screens/issue_texts.h"
#include "screens/order_services.h"
#include "tour/tour.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include <stdexcept>

namespace lyra::tour {
namespace {

void sendMouse(QQuickWindow *window, QEvent::Type type, QPointF point)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, point, point, window->mapToGlobal(point), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
}

// Holds the mouse on the item's left part (the card's name, away from its
// share button) for longer than a press-and-hold takes.
QCoro::Task<> longPress(Tour &tour, QQuickItem *item)
{
    QQuickWindow *window = tour.ui().window();
    const QPointF point = item->mapToScene(QPointF(item->width() * 0.3, item->height() / 2));
    sendMouse(window, QEvent::MouseButtonPress, point);
    co_await tour.ui().pause(1100);
    sendMouse(window, QEvent::MouseButtonRelease, point);
}

// Opens a page through the drawer: with the menu button where the page has
// one, else by dragging the main screen aside from the left edge.
QCoro::Task<> openPage(Tour &tour, QString title)
{
    QQuickItem *menu = tour.ui().find(QStringLiteral("menuWidget"));
    if (menu && menu->isVisible()) {
        tour.ui().click(menu);
    } else {
        QQuickWindow *window = tour.ui().window();
        co_await tour.ui().dragX(QPointF(4, window->height() / 2.0), window->width() * 0.5, 12);
    }
    co_await tour.ui().pause(400); // the drawer slides open
    co_await tour.clickOn(QStringLiteral("menuItem_") + title);
    co_await tour.ui().pause(400); // and shut
}

QCoro::Task<> signInAsAdminIfNeeded(Tour &tour)
{
    AppServices *services = AppServices::instance();
    if (!services)
        throw std::runtime_error("no services");
    if (services->signedIn() && services->isAdmin())
        co_return;
    co_await openPage(tour, QStringLiteral("Счета"));
    co_await tour.clickOn(QStringLiteral("settingsButton"));
    co_await tour.need(QStringLiteral("settingsScreen"));
    co_await tour.signIn(Tour::adminEmail(), Tour::adminPassword());
    if (!co_await tour.ui().waitUntil([services] { return services->isAdmin(); }, 10000))
        throw std::runtime_error("the administrator did not sign in");
    co_await tour.ui().pause(600);
}

// Issues one invoice of demo goods to the signed-in account, formed
// daysAgo days back; returns its download address.
QCoro::Task<QString> issueDemoInvoice(int daysAgo, QString buyer, int cables)
{
    AppServices *services = AppServices::instance();
    OrderServices orders = OrderServices::current();
    if (!services || !services->accounts() || !orders.generatePdfInvoice || !orders.addDatabaseField)
        throw std::runtime_error("issuing is not available");

    struct Line {
        QString name;
        int count;
        double price;
        QString term;
    };
    const QList<Line> lines{
        {QStringLiteral("Автоматический выключатель ВА47-29 1P 16А C 4,5кА"), 12, 426.0, QStringLiteral("2 р.д.")},
        {QStringLiteral("Кабель ВВГнг(А)-LS 3х2,5 ок(N)-0,66 кВ (бухта 100 м)"), cables, 2310.5,
         QStringLiteral("5 р.д.")},
        {QStringLiteral("Щит распределительный навесной ЩРН-12 IP31"), 2, 1185.0, QStringLiteral("2 р.д.")},
    };
    double total = 0;
    invoice::InvoiceArguments args;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line &line = lines.at(i);
        total += line.price * line.count;
        args.cartRows.append({QString::number(i + 1), line.name, QString::number(line.count) + QStringLiteral(" шт"),
                              amountText(line.price), amountText(line.price * line.count), line.term});
    }
    const QDate formed = QDate::currentDate().addDays(-daysAgo);
    args.couponText = couponText(0);
    args.buyerLine = buyerLine(buyer, QStringLiteral("7701234567"), QStringLiteral("г. Казань, ул. Баумана, д. 12"),
                               QStringLiteral("+7 (843) 200 10 20"));
    args.deliveryText = invoice::InvoiceDocument::kPickUpText;
    args.deliveryCostText = amountText(0);
    args.totalText = amountText(total);
    args.vatText = amountText(total * 20 / 120);
    args.amountInWords = amountInWords(args.totalText);
    args.dateText = getCurrentDate(formed);
    args.lineCountText = QString::number(lines.size());

    const QString url = co_await orders.generatePdfInvoice(args);
    // The entry carries the day it was formed, as if issued then.
    AccountDocuments *accounts = services->accounts();
    accounts->setToday([formed] { return formed; });
    try {
        co_await orders.addDatabaseField(url);
    } catch (...) {
        accounts->setToday([] { return QDate::currentDate(); });
        throw;
    }
    accounts->setToday([] { return QDate::currentDate(); });
    co_return url;
}

// The administrator moves invoices on in a session beside the app's own,
// which stays the customer's.
QCoro::Task<> markAsAdmin(QString toPay, QString toShip)
{
    AppServices *services = AppServices::instance();
    AuthClient admin(services->settings(), services->network());
    FirestoreClient firestore(services->settings(), &admin, services->network());
    AccountDocuments accounts(&firestore, &admin);
    co_await admin.signIn(Tour::adminEmail(), Tour::adminPassword());
    const QList<ManagementRecord> records = co_await accounts.allInvoices();
    for (const ManagementRecord &record : records) {
        if (record.url == toPay) {
            co_await accounts.markPaid(record);
        } else if (record.url == toShip) {
            co_await accounts.markPaid(record);
            co_await accounts.markShipped(record);
        }
    }
}

QString cardOf(const QString &prefix, const QString &url)
{
    return prefix + getFileNameFromUrl(url);
}

QCoro::Task<> waitForTitle(Tour &tour, QString title)
{
    QQuickItem *label = co_await tour.need(QStringLiteral("manageTitle"));
    if (!co_await tour.ui().waitUntil([label, title] { return label->property("text").toString() == title; }, 10000))
        throw std::runtime_error("the management screen did not switch to " + title.toStdString());
}

// The sheet is a popup, not an item: the page hands it out as "sheet".
QCoro::Task<> sheetShown(Tour &tour, bool shown)
{
    QQuickItem *page = co_await tour.need(QStringLiteral("manageInvoice"));
    auto done = [page, shown] {
        auto *sheet = page->property("sheet").value<QObject *>();
        return sheet && sheet->property("visible").toBool() == shown
               && (!shown || sheet->property("opened").toBool());
    };
    if (!co_await tour.ui().waitUntil(done, 5000))
        throw std::runtime_error(shown ? "the sheet did not open" : "the sheet did not close");
}

// Long press on a card of the management list: its sheet.
QCoro::Task<> openSheet(Tour &tour, QString url)
{
    co_await sheetShown(tour, false);
    co_await longPress(tour, co_await tour.need(cardOf(QStringLiteral("manageCard_"), url)));
    co_await sheetShown(tour, true);
}

// From the management list of the invoice's present status: its sheet, the
// button that moves it on, and the list of the status it has reached.
QCoro::Task<> moveOn(Tour &tour, QString url, QString reached, QString sheetPicture = {})
{
    co_await openSheet(tour, url);
    if (!sheetPicture.isEmpty())
        co_await tour.grab(sheetPicture);
    co_await tour.clickOn(QStringLiteral("sheetButton"));
    co_await waitForTitle(tour, reached);
    co_await tour.need(cardOf(QStringLiteral("manageCard_"), url), 10000);
    co_await sheetShown(tour, false);
}

QCoro::Task<> invoices(Tour &tour)
{
    co_await signInAsAdminIfNeeded(tour);

    // To be shipped, to be paid, and two that stay formed on different days.
    const QString toShip = co_await issueDemoInvoice(12, QStringLiteral("ООО «Электромонтаж-Сервис»"), 4);
    const QString toPay = co_await issueDemoInvoice(5, QStringLiteral("ИП Соколов Игорь Петрович"), 2);
    const QString formedEarlier = co_await issueDemoInvoice(2, QStringLiteral("ООО «СветоТехника»"), 6);
    const QString formedToday = co_await issueDemoInvoice(0, QStringLiteral("АО «ВолгаЭнергоСнаб»"), 1);

    // Through another page: choosing the current page again keeps it as it is,
    // without loading the new invoices.
    co_await openPage(tour, QStringLiteral("Счета"));
    co_await openPage(tour, QStringLiteral("Управление"));
    co_await waitForTitle(tour, QStringLiteral("Сформированные"));
    co_await tour.need(cardOf(QStringLiteral("manageCard_"), formedToday), 10000);
    co_await tour.grab(QStringLiteral("40-manage-formed"));

    co_await moveOn(tour, toShip, QStringLiteral("Оплаченные"), QStringLiteral("41-sheet-formed"));
    co_await moveOn(tour, toShip, QStringLiteral("Отгруженные"));
    co_await tour.grab(QStringLiteral("42-manage-shipped"));
    co_await tour.clickOn(QStringLiteral("manageBack"));
    co_await tour.clickOn(QStringLiteral("manageBack"));
    co_await waitForTitle(tour, QStringLiteral("Сформированные"));
    co_await moveOn(tour, toPay, QStringLiteral("Оплаченные"));
    co_await tour.grab(QStringLiteral("43-manage-paid"));

    // The sheet of a paid invoice: two dates, the white placeholder, the
    // status line up to the middle and the button for shipping.
    co_await openSheet(tour, toPay);
    co_await tour.grab(QStringLiteral("44-sheet-paid"));
    // A tap above the sheet closes it.
    QQuickWindow *window = tour.ui().window();
    sendMouse(window, QEvent::MouseButtonPress, QPointF(window->width() / 2.0, 40));
    sendMouse(window, QEvent::MouseButtonRelease, QPointF(window->width() / 2.0, 40));
    co_await sheetShown(tour, false);

    // His own list: formed, paid and shipped.
    co_await openPage(tour, QStringLiteral("Счета"));
    co_await tour.need(cardOf(QStringLiteral("invoiceCard_"), toShip), 10000);
    co_await tour.need(cardOf(QStringLiteral("invoiceCard_"), formedEarlier));
    co_await tour.grab(QStringLiteral("45-invoices"));

    // The viewer of a formed invoice: deletable, so with the bin.
    co_await tour.clickOn(cardOf(QStringLiteral("invoiceCard_"), formedToday));
    co_await tour.need(QStringLiteral("myPdfViewer"));
    QQuickItem *page = co_await tour.need(QStringLiteral("pdfPage_0"), 15000);
    co_await tour.ui().waitUntil([page] { return page->property("status").toInt() == 1; }, 10000);
    co_await tour.grab(QStringLiteral("46-viewer"));
    co_await tour.clickOn(QStringLiteral("deleteInvoiceButton"));
    co_await tour.need(QStringLiteral("confirmDeleteCancel"));
    co_await tour.ui().pause(300);
    co_await tour.grab(QStringLiteral("47-viewer-delete"));
    co_await tour.clickOn(QStringLiteral("confirmDeleteCancel"));
    co_await tour.ui().pause(300);
    co_await tour.clickOn(QStringLiteral("viewerShareButton"));
    co_await tour.need(QStringLiteral("snackBar"));
    co_await tour.grab(QStringLiteral("48-viewer-shared"));
    co_await tour.clickOn(QStringLiteral("backButton"));

    // Sharing from a card of the list.
    QQuickItem *card = co_await tour.need(cardOf(QStringLiteral("invoiceCard_"), toPay));
    tour.ui().click(tour.ui().find(QStringLiteral("shareButton"), card));
    co_await tour.need(QStringLiteral("snackBar"));
    co_await tour.grab(QStringLiteral("49-invoice-shared"));
}

QCoro::Task<> desktopInvoices(Tour &tour)
{
    AppServices *services = AppServices::instance();
    if (!services || !services->signedIn())
        throw std::runtime_error("nobody is signed in");
    const QString toShip = co_await issueDemoInvoice(9, QStringLiteral("ООО «Электромонтаж-Сервис»"), 4);
    const QString toPay = co_await issueDemoInvoice(3, QStringLiteral("ИП Соколов Игорь Петрович"), 2);
    const QString formed = co_await issueDemoInvoice(1, QStringLiteral("ООО «СветоТехника»"), 6);
    co_await markAsAdmin(toPay, toShip);

    // The panes' pages are built once; signing in again through the account
    // page starts them over, so the list loads anew.
    co_await tour.clickOn(QStringLiteral("pane_Аккаунт"));
    co_await tour.signIn(Tour::customerEmail(), Tour::customerPassword());
    co_await tour.ui().pause(1000);
    co_await tour.clickOn(QStringLiteral("pane_Счета"));
    co_await tour.need(cardOf(QStringLiteral("invoiceCard_"), toShip), 10000);
    co_await tour.need(cardOf(QStringLiteral("invoiceCard_"), formed));
    co_await tour.grab(QStringLiteral("40-invoices"));

    QQuickItem *card = co_await tour.need(cardOf(QStringLiteral("invoiceCard_"), toPay));
    tour.ui().click(tour.ui().find(QStringLiteral("shareButton"), card));
    co_await tour.need(QStringLiteral("snackBar"));
    co_await tour.grab(QStringLiteral("41-invoice-shared"));
    co_await tour.clickOn(QStringLiteral("pane_Главная"));
}

Registration a("mobile-40-invoices", "mobile", invoices);
Registration b("desktop-40-invoices", "desktop", desktopInvoices);

} // namespace
} // namespace lyra::tour
