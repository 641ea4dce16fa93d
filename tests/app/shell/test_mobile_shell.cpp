// The phone shell on the real QML against a local cloud: the first page, the
// drawer opened and shut by button and by drag, the menu, and the account
// page through the settings button with "Управление" for administrators.

#include "app_harness.h"

#include <QPointer>
#include <QTest>

using namespace lyra;

// Drives the phone shell through AppHarness started in mobile mode. openness on the home page runs
// from 0, drawer shut, to 1, drawer open, and currentPage() reads the objectName of the item held
// by the "currentPage" loader. The slots run in order on one application and stay signed out until
// the last, which signs in as an administrator. cleanup fails any slot that produced a QML
// warning.
class MobileShellTest : public QObject {
    Q_OBJECT

private:
    testing::AppHarness m_app;

    QQuickItem *home() { return m_app.ui().find(QStringLiteral("homePage")); }
    qreal openness() { return home()->property("openness").toReal(); }
    QString currentPage()
    {
        auto *loader = m_app.ui().find(QStringLiteral("currentPage"));
        // Either the loader or its item can be missing during start or a switch; both cases give
        // an empty name.
        auto *item = loader ? loader->property("item").value<QQuickItem *>() : nullptr;
        return item ? item->objectName() : QString();
    }
    void openMenuAndSelect(const QString &title)
    {
        m_app.clickOn(QStringLiteral("menuWidget"));
        // Waits for the drawer to be fully open before clicking an item, so the click lands where
        // the item rests.
        QTRY_COMPARE(openness(), 1.0);
        m_app.clickOn(QStringLiteral("menuItem_") + title);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_app.start(QStringLiteral("mobile")), qPrintable(m_app.error()));
    }

    void cleanup()
    {
        const QStringList warnings = m_app.qmlWarnings();
        m_app.clearWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    }

    void firstPageIsInvoicesWithLogo()
    {
        QVERIFY(m_app.waitFor(QStringLiteral("PaymentPage")));
        QCOMPARE(currentPage(), QStringLiteral("PaymentPage"));
        // The shell starts with the drawer shut.
        QCOMPARE(openness(), 0.0);
        QQuickItem *logo = m_app.ui().find(QStringLiteral("drawerPageLogo"));
        QCOMPARE(logo->height(), 42.0);
        QVERIFY(logo->property("source").toUrl().toString().endsWith(QLatin1String("logo/lyra_logo.png")));
        QTRY_COMPARE(logo->property("status").toInt(), 1); // Image.Ready: the asset was found
        QQuickItem *bar = m_app.ui().find(QStringLiteral("drawerPageBarLine"));
        QCOMPARE(bar->height(), 2.0);
    }

    void menuButtonToggles()
    {
        m_app.clickOn(QStringLiteral("menuWidget"));
        QTRY_COMPARE(openness(), 1.0);
        QQuickItem *screen = m_app.ui().find(QStringLiteral("mainScreen"));
        // When the drawer is open, the main screen moves right by 55% of the home page's width.
        QCOMPARE(screen->x(), home()->width() * 0.55);
        m_app.clickOn(QStringLiteral("menuWidget"));
        QTRY_COMPARE(openness(), 0.0);
    }

    void menuOffersWhatTheUserMayReach()
    {
        QVERIFY(!m_app.services()->signedIn());
        QVERIFY(m_app.ui().find(QStringLiteral("menuItem_Оборудование")));
        QVERIFY(m_app.ui().find(QStringLiteral("menuItem_Корзина")));
        QVERIFY(m_app.ui().find(QStringLiteral("menuItem_Счета")));
        // "Управление" appears only for administrators, so it is absent while signed out.
        QVERIFY(!m_app.ui().find(QStringLiteral("menuItem_Управление")));
    }

    void selecting_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("page");
        QTest::addRow("catalogue") << "Оборудование" << "ProductList";
        QTest::addRow("cart") << "Корзина" << "CartPage";
        // Invoices comes last, leaving the current item on "Счета" for the next slot.
        QTest::addRow("invoices") << "Счета" << "PaymentPage";
    }
    void selecting()
    {
        QFETCH(QString, title);
        QFETCH(QString, page);
        openMenuAndSelect(title);
        QTRY_COMPARE(currentPage(), page);
        QTRY_COMPARE(openness(), 0.0);
    }

    void selectingTheCurrentItemKeepsThePage()
    {
        // The QPointer turns null if the loaded page is destroyed, so the later checks show that
        // the same object was kept.
        QPointer<QObject> before = m_app.ui().find(QStringLiteral("currentPage"))->property("item").value<QObject *>();
        openMenuAndSelect(QStringLiteral("Счета"));
        QTRY_COMPARE(openness(), 0.0);
        QVERIFY(before);
        QCOMPARE(m_app.ui().find(QStringLiteral("currentPage"))->property("item").value<QObject *>(), before.data());
    }

    void dragOpensAndShuts()
    {
        // A press 5 px from the left edge at mid-height, dragged right by 60% of the width, opens
        // the drawer. The second drag starts at 70% of the width, on the shifted screen, and moves
        // left by the same amount.
        const QPointF middle(5, m_app.window()->height() / 2.0);
        runTask(m_app.ui().dragX(middle, m_app.window()->width() * 0.6));
        QTRY_COMPARE(openness(), 1.0);
        const QPointF onScreen(m_app.window()->width() * 0.7, m_app.window()->height() / 2.0);
        runTask(m_app.ui().dragX(onScreen, -m_app.window()->width() * 0.6));
        QTRY_COMPARE(openness(), 0.0);
    }

    // The settings button opens the account page; signing in there as an
    // administrator closes it and offers "Управление", a page without the
    // drawer frame, left by dragging.
    void administratorReachesManagement()
    {
        // While signed out, the settings button opens the account page with a back button.
        m_app.clickOn(QStringLiteral("settingsButton"));
        QQuickItem *settings = m_app.waitFor(QStringLiteral("settingsScreen"));
        QVERIFY(settings);
        QTRY_VERIFY(m_app.ui().find(QStringLiteral("backButton"), settings)->isVisible());
        m_app.typeInto(QStringLiteral("email"), QStringLiteral("admin@lyra.local"), settings);
        m_app.typeInto(QStringLiteral("password"), QStringLiteral("admin123"), settings);
        m_app.clickOn(QStringLiteral("submit"), settings);
        // Waits up to 10 s for the page to close or vanish after sign-in, then up to 10 s for the
        // admin role to arrive.
        QTRY_VERIFY_WITH_TIMEOUT(!m_app.ui().find(QStringLiteral("settingsScreen"))
                                     || !m_app.ui().find(QStringLiteral("settingsScreen"))->isVisible(),
                                 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_app.services()->isAdmin(), 10000);

        openMenuAndSelect(QStringLiteral("Управление"));
        QObject *state = home()->property("homeState").value<QObject *>();
        // The page name is read from the homeState object, since this page shows without the
        // drawer frame.
        QTRY_COMPARE(state->property("currentPage").toString(), QStringLiteral("ManageInvoice"));
        QTRY_COMPARE(openness(), 0.0);
        QQuickItem *menuButton = m_app.ui().find(QStringLiteral("menuWidget"));
        // Without the frame there is no menu button, so the drawer is reached only by an edge
        // drag.
        QVERIFY(!menuButton || !menuButton->isVisible());

        runTask(m_app.ui().dragX(QPointF(5, m_app.window()->height() / 2.0), m_app.window()->width() * 0.6));
        QTRY_COMPARE(openness(), 1.0);
        // Choosing "Счета" brings back the framed invoice page.
        m_app.clickOn(QStringLiteral("menuItem_Счета"));
        QTRY_COMPARE(currentPage(), QStringLiteral("PaymentPage"));
    }
};

QTEST_MAIN(MobileShellTest)
#include "test_mobile_shell.moc"
