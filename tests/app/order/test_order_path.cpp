// The order path through the real QML against a local cloud: two items from
// the catalogue, a quantity, a coupon and delivery, a refused empty form,
// then an issued invoice found in the account document and downloadable.

#include "app_services.h"
#include "cloud/account_documents.h"
#include "cloud/auth_client.h"
#include "core/models/cart_item.h"
#include "core/store/box_store.h"
#include "startup.h"
#include "ui_driver.h"

#include "coro_test.h"
#include "local_cloud.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <QCoroNetworkReply>

#include <memory>

// Links the app's QML module into the test so that "import Lyra.App" in the inline window
// resolves.
Q_IMPORT_QML_PLUGIN(Lyra_AppPlugin)

using namespace lyra;

class TestOrderPath : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void orderFromCatalogueToAccount();

private:
    // findAll may return items that are not visible. Only the visible ones are counted.
    int visibleCount(const QString &objectName) const
    {
        int n = 0;
        for (QQuickItem *item : m_ui->findAll(objectName))
            n += item->isVisible() ? 1 : 0;
        return n;
    }
    // Waits up to timeoutMs for a visible item. A missing one ends the whole run with qFatal,
    // since every later step depends on it.
    QQuickItem *need(const QString &objectName, int timeoutMs = 10000)
    {
        QQuickItem *item = runTask(m_ui->waitFor(objectName, timeoutMs));
        if (!item)
            qFatal("no visible item %s", qPrintable(objectName));
        return item;
    }
    void click(const QString &objectName) { m_ui->click(need(objectName)); }
    // With LYRA_ORDER_SHOTS=DIR set, saves the window as DIR/<name>.png (to look at).
    void shot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("LYRA_ORDER_SHOTS");
        if (dir.isEmpty())
            return;
        // The pause lets the window render the last change before the grab.
        QTest::qWait(400);
        m_ui->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    // Started in initTestCase, it serves as both the backend and the supplier URL.
    lyra::testing::LocalCloud m_cloud;
    // Given as the documents folder, so files the app writes stay in a temporary place.
    QTemporaryDir m_documents;
    std::unique_ptr<AppServices> m_services;
    // The engine and the driver are reset in cleanupTestCase, while the services the QML singleton
    // points at still exist.
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    std::unique_ptr<UiDriver> m_ui;
};

void TestOrderPath::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QString error;
    // If the cloud cannot start, the error text from start() explains the failure.
    QVERIFY2(m_cloud.start({QStringLiteral("--seed")}, &error), qPrintable(error));

    Settings settings = Settings::defaults();
    settings.setBackend(m_cloud.url());
    settings.supplierUrl = m_cloud.url();
    settings.documentsDir = m_documents.path();
    settings.shell = QStringLiteral("desktop");
    m_services = std::make_unique<AppServices>(settings);
    // Registered as the "Services" singleton of Lyra.App before any QML is loaded, so the views
    // can reach it.
    qmlRegisterSingletonInstance("Lyra.App", 1, 0, "Services", m_services.get());
    // Start-up runs first, then the customer signs in, and both finish before the window loads.
    // The screens therefore start signed in.
    runTask(Startup(*m_services).run());
    runTask(m_services->auth()->signIn(QStringLiteral("customer@lyra.local"), QStringLiteral("customer123")));

    // The shell's structure without its other panes: an outermost navigator
    // holding one navigator per pane, as the desktop shell nests them.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    // Each view compiles on its own (the message names the broken line).
    for (const char *view : {"HomeScreen", "CartScreen", "CustomerData", "ItemWindow", "CouponList",
                             "SelectableButton"}) {
        // Each component is only compiled and its errors checked; none is instantiated here.
        QQmlComponent component(m_engine.get(),
                                QUrl(QStringLiteral("qrc:/Lyra/App/screens/%1.qml").arg(QLatin1String(view))));
        QVERIFY2(component.errors().isEmpty(), qPrintable(component.errorString()));
    }
    // The two pane buttons switch the StackLayout index: 0 for the catalogue, 1 for the cart.
    m_engine->loadData(R"(
        import QtQuick
        import QtQuick.Controls
        import QtQuick.Layouts
        import Lyra.App
        ApplicationWindow {
            width: 1100; height: 760; visible: true
            LyraStackView {
                anchors.fill: parent
                startPage: Component {
                    RowLayout {
                        spacing: 0
                        Column {
                            Layout.preferredWidth: 160
                            Layout.fillHeight: true
                            Button { objectName: "pane_Главная"; text: "Главная"; onClicked: panes.currentIndex = 0 }
                            Button { objectName: "pane_Корзина"; text: "Корзина"; onClicked: panes.currentIndex = 1 }
                        }
                        StackLayout {
                            id: panes
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            LyraStackView { startPage: Component { HomeScreen {} } }
                            LyraStackView { startPage: Component { CartScreen {} } }
                        }
                    }
                }
            }
        })");
    QVERIFY(!m_engine->rootObjects().isEmpty());
    // The first root object is the ApplicationWindow, which the driver uses to find, click and
    // type.
    auto *window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
    QVERIFY(window);
    m_ui = std::make_unique<UiDriver>(window);
}

void TestOrderPath::cleanupTestCase()
{
    m_ui.reset();
    m_engine.reset();
}

void TestOrderPath::orderFromCatalogueToAccount()
{
    // The cart box is read directly to check what the screens wrote to it.
    store::Box *cart = m_services->boxStore().box<CartItem>(QStringLiteral("cart"));
    QCOMPARE(cart->length(), 0);

    // The catalogue: the seeded price list arrives through the refresh.
    click(QStringLiteral("pane_Главная"));
    QQuickItem *list = need(QStringLiteral("itemList"), 30000);
    // The wait ends when the list shows more than two items, allowing up to 30 s for the refresh.
    QVERIFY(runTask(m_ui->waitUntil([list] { return list->property("count").toInt() > 2; }, 30000)));
    shot(QStringLiteral("catalogue"));
    // A click on the second row opens its item window.
    m_ui->click(m_ui->findAll(QStringLiteral("itemRow")).at(1));
    QQuickItem *window = need(QStringLiteral("itemWindowContent"));
    shot(QStringLiteral("item-window"));
    // A click 8 px from the window's left and bottom edges lands outside the item window and
    // closes it.
    QTest::mouseClick(m_ui->window(), Qt::LeftButton, {}, QPoint(8, m_ui->window()->height() - 8));
    QTRY_VERIFY(!window->isVisible());
    QList<QQuickItem *> buttons = m_ui->findAll(QStringLiteral("addButton"));
    QVERIFY(buttons.size() >= 3);
    // The first and third items are added, so the second button must keep its add text.
    m_ui->click(buttons.at(0));
    m_ui->click(buttons.at(2));
    QTRY_COMPARE(cart->length(), 2);
    QTRY_COMPARE(buttons.at(0)->property("text").toString(), QStringLiteral("ДОБАВЛЕН "));
    QCOMPARE(buttons.at(1)->property("text").toString(), QStringLiteral("ДОБАВИТЬ"));

    // The cart: a quantity, a coupon, delivery to a typed address.
    click(QStringLiteral("pane_Корзина"));
    need(QStringLiteral("cartLines"));
    QTRY_COMPARE(visibleCount(QStringLiteral("cartLine")), 2);
    shot(QStringLiteral("cart-filled"));
    // Plus on the first line raises its count from 1 to 2.
    m_ui->click(m_ui->findAll(QStringLiteral("plus")).first());
    QTRY_COMPARE(cart->records<CartItem>().first()->count(), 2);
    click(QStringLiteral("chip_3%"));
    QTRY_VERIFY(need(QStringLiteral("couponRow"))->isVisible());
    click(QStringLiteral("deliveryToggle"));
    m_ui->type(need(QStringLiteral("addressField")), QStringLiteral("Казань"));

    shot(QStringLiteral("cart-coupon-delivery"));
    // Going on covers the whole window, the navigation pane included.
    click(QStringLiteral("goOnButton"));
    QQuickItem *details = need(QStringLiteral("customerData"));
    // An x of 0 in scene coordinates and the full content width show that the details page lies
    // over the navigation column.
    QTRY_COMPARE(details->mapToScene(QPointF(0, 0)).x(), 0.0);
    QCOMPARE(details->width(), m_ui->window()->contentItem()->width());

    // An empty form: four errors, nothing issued.
    AccountDocuments *accounts = m_services->accounts();
    click(QStringLiteral("issueButton"));
    // One error shows for each empty field: buyer, INN, address and phone.
    QTRY_COMPARE(visibleCount(QStringLiteral("fieldError")), 4);
    shot(QStringLiteral("customer-errors"));
    // The pause gives any issue started by mistake time to reach the cloud before the account is
    // read.
    QTest::qWait(300);
    QCOMPARE(runTask(accounts->ownInvoices()).size(), 0);

    m_ui->type(need(QStringLiteral("buyerField")), QStringLiteral("ИП Соколов"));
    m_ui->type(need(QStringLiteral("innField")), QStringLiteral("7700123456"));
    // The cart screen has its own addressField, so this one is looked up inside the details page.
    m_ui->type(m_ui->find(QStringLiteral("addressField"), details), QStringLiteral("Москва"));
    m_ui->type(need(QStringLiteral("phoneField")), QStringLiteral("+7 900"));
    click(QStringLiteral("issueButton"));
    // The details page closes once the issue succeeds; the wait allows up to 60 s.
    QVERIFY(runTask(m_ui->waitUntil([this] { return !m_ui->find(QStringLiteral("customerData")); }, 60000)));

    shot(QStringLiteral("issued"));
    // The entry is in the account document and its PDF downloads unsigned.
    const auto entries = runTask(accounts->ownInvoices());
    QCOMPARE(entries.size(), 1);
    const QString url = entries.first().url;
    // "%2F" is an encoded slash, so the stored file sits under an invoices path.
    QVERIFY(url.contains(QStringLiteral("invoices%2F")));
    QNetworkAccessManager nam;
    // The reply is owned by a unique_ptr and deleted when the test ends.
    std::unique_ptr<QNetworkReply> reply(runTask([&]() -> QCoro::Task<QNetworkReply *> {
        co_return co_await nam.get(QNetworkRequest(QUrl(url)));
    }()));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    // A PDF file begins with the bytes "%PDF".
    QVERIFY(reply->readAll().startsWith("%PDF"));
    // The cart keeps its lines; deleting them shows the empty cart.
    QCOMPARE(cart->length(), 2);
    m_ui->click(m_ui->findAll(QStringLiteral("delete")).first());
    QTRY_COMPARE(cart->length(), 1);
    // With one line left there is a single delete button, found by need.
    m_ui->click(need(QStringLiteral("delete")));
    QTRY_COMPARE(cart->length(), 0);
    // After the last delete the empty-cart view must become visible.
    QTRY_VERIFY(need(QStringLiteral("emptyCart"))->isVisible());
    shot(QStringLiteral("cart-empty"));
}

QTEST_MAIN(TestOrderPath)
#include "test_order_path.moc"
