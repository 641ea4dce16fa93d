// The desktop shell on the real QML against a local cloud: signed out at
// start, sign-up and sign-in, every pane, the display modes, the date notice.

#include "app_harness.h"
#include "cloud/account_documents.h"
#include "cloud/auth_client.h"
#include "components/navigation.h"

#include <QDate>
#include <QPointer>
#include <QQmlProperty>
#include <QTest>

using namespace lyra;

// Drives the desktop shell through AppHarness, which starts the real QML in desktop mode against a
// local cloud and finds items by objectName. The slots run in declaration order on one shared
// application, so each depends on the state the previous one left. startsSignedOut needs a fresh
// start, signUpThenSignIn leaves the user signed in for every pane test, and several slots end by
// clicking back to "Главная" or restoring the 1200 px width. cleanup runs after every slot and
// turns any QML warning gathered meanwhile into a failure.
class DesktopShellTest : public QObject {
    Q_OBJECT

private:
    testing::AppHarness m_app;

    // Returns null while the signed-in page is not built, so callers that dereference it must run
    // after sign-in.
    QQuickItem *page() { return m_app.ui().find(QStringLiteral("myPageWidget")); }
    QString visibleHeader()
    {
        // Each pane has its own header under the page; the first visible one gives the header the
        // user sees. An empty string when none is visible lets QTRY_COMPARE keep polling during a
        // pane switch.
        const auto headers = m_app.ui().findAll(QStringLiteral("pageHeader"), page());
        for (QQuickItem *header : headers) {
            if (header->isVisible())
                return header->property("text").toString();
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_app.start(QStringLiteral("desktop")), qPrintable(m_app.error()));
        // The width sets the display mode; 1200 gives "open", as displayModes_data shows, and the
        // pane tests rely on that layout.
        m_app.window()->resize(1200, 760);
    }

    // Any QML warning anywhere in a test fails it.
    void cleanup()
    {
        const QStringList warnings = m_app.qmlWarnings();
        // Cleared before the check so that warnings from one slot are not carried into the next.
        m_app.clearWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    }

    void startsSignedOut()
    {
        QVERIFY(!m_app.services()->signedIn());
        QVERIFY(m_app.waitFor(QStringLiteral("loginScreen")));
        // Before sign-in, neither the signed-in page nor its navigation pane exists at all, rather
        // than being merely hidden.
        QVERIFY(!m_app.ui().find(QStringLiteral("myPageWidget")));
        QVERIFY(!m_app.ui().find(QStringLiteral("navigationPane")));
        QCOMPARE(m_app.ui().find(QStringLiteral("appBarTitle"))->property("text").toString(),
                 QStringLiteral("Войти в аккаунт"));
    }

    void formsReplaceEachOther()
    {
        m_app.clickOn(QStringLiteral("toReset"));
        QVERIFY(m_app.waitFor(QStringLiteral("resetPasswordScreen")));
        m_app.clickOn(QStringLiteral("toLogin"));
        QVERIFY(m_app.waitFor(QStringLiteral("loginScreen")));
        // Replaced, not stacked: the registration navigator holds one page.
        QQuickItem *registration = m_app.ui().find(QStringLiteral("registrationPage"));
        // QTRY_ polls because the replacement and its transition run on after the click returns.
        QTRY_COMPARE(registration->property("depth").toInt(), 1);
        QTRY_VERIFY(!registration->property("busy").toBool()); // no transition left running
    }

    // Sign-up from the start screen goes back to a sign-in screen; the new
    // account then signs in and meets the signed-in page on "Главная".
    void signUpThenSignIn()
    {
        m_app.clickOn(QStringLiteral("toSignUp"));
        QVERIFY(m_app.waitFor(QStringLiteral("signUpScreen")));
        m_app.typeInto(QStringLiteral("email"), QStringLiteral("desk.user@lyra.local"));
        m_app.typeInto(QStringLiteral("password"), QStringLiteral("secret1"));
        m_app.typeInto(QStringLiteral("repeatPassword"), QStringLiteral("secret1"));
        m_app.clickOn(QStringLiteral("submit"));
        // Allows up to 10 s for the round trip to the local cloud; the screen is looked up twice
        // because it may not exist yet.
        QTRY_VERIFY_WITH_TIMEOUT(m_app.ui().find(QStringLiteral("loginScreen"))
                                     && m_app.ui().find(QStringLiteral("loginScreen"))->isVisible(),
                                 10000);
        QTRY_VERIFY(!m_app.ui().find(QStringLiteral("registrationPage"))->property("busy").toBool());
        // Sign-up alone leaves the services signed in, yet the shell stays on the sign-in screen
        // and builds the page only after the form is submitted.
        QVERIFY(m_app.services()->signedIn());
        QVERIFY(!m_app.ui().find(QStringLiteral("myPageWidget")));

        m_app.typeInto(QStringLiteral("email"), QStringLiteral("desk.user@lyra.local"));
        m_app.typeInto(QStringLiteral("password"), QStringLiteral("secret1"));
        m_app.clickOn(QStringLiteral("submit"));
        // The page opens on pane index 0, "Главная", whose header is the equipment list's.
        QVERIFY(m_app.waitFor(QStringLiteral("myPageWidget")));
        QCOMPARE(page()->property("pageState").value<QObject *>()->property("selectedPane").toInt(), 0);
        QTRY_COMPARE(visibleHeader(), QStringLiteral("Актуальный список оборудования"));
        QCOMPARE(m_app.ui().find(QStringLiteral("testVersion"))->property("text").toString(),
                 QStringLiteral("Тестовая версия"));
        // The app bar is a fixed 50 px tall.
        QCOMPARE(m_app.ui().find(QStringLiteral("appBar"))->height(), 50.0);
    }

    void panes_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("header");
        QTest::addColumn<bool>("hasContent");
        // Panes are clicked by objectName, "pane_" plus the title; hasContent is whether the shown
        // body exposes a non-null navigator property.
        QTest::addRow("cart") << "pane_Корзина" << "Корзина" << true;
        QTest::addRow("invoices") << "pane_Счета" << "Счета на оплату" << true;
        QTest::addRow("account") << "pane_Аккаунт" << "Личный аккаунт" << true;
        // Mail and Calendar both show the same header text and have no navigator.
        QTest::addRow("mail") << "pane_Mail" << "This is a header text" << false;
        QTest::addRow("calendar") << "pane_Calendar" << "This is a header text" << false;
        QTest::addRow("settings") << "pane_Settings" << "Вход в аккаунт" << true;
        // Home comes last, so the next slot starts on "Главная".
        QTest::addRow("home") << "pane_Главная" << "Актуальный список оборудования" << true;
    }
    void panes()
    {
        QFETCH(QString, item);
        QFETCH(QString, header);
        QFETCH(bool, hasContent);
        m_app.clickOn(item);
        QTRY_COMPARE(visibleHeader(), header);
        QQuickItem *pages = m_app.ui().find(QStringLiteral("pages"));
        // Takes the child of "pages" at its currentIndex, which assumes the children are in the
        // same order as the indices.
        auto *body = qobject_cast<QQuickItem *>(
            pages->childItems().at(pages->property("currentIndex").toInt()));
        QCOMPARE(body->property("navigator").value<QQuickItem *>() != nullptr, hasContent);
    }

    // The settings page is the first of its pane's stack: no back button.
    // Its sign-in view and the account pane's sit in the panes' own
    // navigators, below the window's outermost one.
    void settingsAndNavigators()
    {
        m_app.clickOn(QStringLiteral("pane_Settings"));
        QQuickItem *settings = m_app.waitFor(QStringLiteral("settingsScreen"));
        QVERIFY(settings);
        // The lookup is scoped to the settings screen, so a same-named item on another screen is
        // not picked.
        QVERIFY(!m_app.ui().find(QStringLiteral("backButton"), settings)->isVisible());
        QCOMPARE(m_app.ui().find(QStringLiteral("appBarTitle"), settings)->property("text").toString(),
                 QStringLiteral("Настройки"));

        Navigation navigation;
        QQuickItem *auth = m_app.ui().find(QStringLiteral("auth"), settings);
        // nearest and outermost must both exist and differ, which shows the sign-in view sits in a
        // navigator of its own below the window's top one, named "outermost".
        QVERIFY(navigation.nearest(auth));
        QCOMPARE(navigation.outermost(auth)->objectName(), QStringLiteral("outermost"));
        QVERIFY(navigation.nearest(auth) != navigation.outermost(auth));
        // Leaves the shell on "Главная" for the next slot.
        m_app.clickOn(QStringLiteral("pane_Главная"));
    }

    // The invoice page is kept, yet coming back to it shows an invoice
    // registered meanwhile.
    void invoiceListReloadsWhenShownAgain()
    {
        m_app.clickOn(QStringLiteral("pane_Счета"));
        // The new account starts with no invoices, so the empty state shows first.
        QVERIFY(m_app.waitFor(QStringLiteral("invoiceEmpty")));
        const QString address = m_app.cloud().url().toString()
            + QStringLiteral("/v0/b/demo-lyra.appspot.com/o/invoices%2F%D0%A1%D1%87%D0%B5%D1%82%20%D0%93%D0%9A%D0%9F1-123456789.pdf?alt=media");
        // runTask blocks until the append to the account's documents in the cloud finishes.
        runTask(m_app.services()->accounts()->appendInvoice(address));
        // Switching to another pane and back is what must bring the new card in.
        m_app.clickOn(QStringLiteral("pane_Корзина"));
        m_app.clickOn(QStringLiteral("pane_Счета"));
        QVERIFY(m_app.waitFor(QStringLiteral("invoiceCard_Счет ГКП1-123456789.pdf")));
        m_app.clickOn(QStringLiteral("pane_Главная"));
    }

    // A page opened from a pane stays under the pane's header; its sign-up
    // goes back to the pane's own start page.
    void formsOpenInsideThePane()
    {
        m_app.clickOn(QStringLiteral("pane_Аккаунт"));
        QQuickItem *pages = m_app.ui().find(QStringLiteral("pages"));
        // The fourth child of "pages" is taken as the account pane's body, so reordering the panes
        // changes this index.
        auto *body = qobject_cast<QQuickItem *>(pages->childItems().at(3));
        auto *navigator = body->property("navigator").value<QQuickItem *>();
        QTRY_VERIFY(m_app.ui().find(QStringLiteral("auth"), navigator)->isVisible());
        // Scoped to the pane's navigator, so the click does not hit a same-named link elsewhere.
        m_app.clickOn(QStringLiteral("toReset"), navigator);
        // Depth 2 means the reset page was pushed onto the pane's own navigator, while the header
        // stays the pane's.
        QTRY_COMPARE(navigator->property("depth").toInt(), 2);
        QTRY_COMPARE(visibleHeader(), QStringLiteral("Личный аккаунт"));
        QVERIFY(m_app.ui().find(QStringLiteral("resetPasswordScreen"), navigator)->isVisible());
        // The field and the submit button are looked up in the navigator's current item, the reset
        // page, because the sign-in view below it holds an "email" field too.
        m_app.typeInto(QStringLiteral("email"), QStringLiteral("customer@lyra.local"), navigator->property("currentItem").value<QQuickItem *>());
        m_app.clickOn(QStringLiteral("submit"), navigator->property("currentItem").value<QQuickItem *>());
        // After the reset request, the navigator pops back to depth 1 within 10 s.
        QTRY_COMPARE_WITH_TIMEOUT(navigator->property("depth").toInt(), 1, 10000);
        QTRY_VERIFY(m_app.ui().find(QStringLiteral("auth"), navigator)->isVisible());
        // The green message outlives the page that asked for it.
        QQuickItem *bar = m_app.ui().find(QStringLiteral("snackBar"), navigator);
        QVERIFY(bar);
        QCOMPARE(bar->property("message").toString(), QStringLiteral("Сброс пароля осуществен. Проверьте почту"));
        // isError false marks the green, non-error style.
        QCOMPARE(bar->property("isError").toBool(), false);
    }

    void displayModes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("paneVisible");
        // Width sets the mode: 1200 gives "open", 800 "compact", and 560 "minimal", where the pane
        // is hidden.
        QTest::addRow("wide") << 1200 << "open" << true;
        QTest::addRow("middle") << 800 << "compact" << true;
        QTest::addRow("narrow") << 560 << "minimal" << false;
    }
    void displayModes()
    {
        QFETCH(int, width);
        QFETCH(QString, mode);
        QFETCH(bool, paneVisible);
        m_app.window()->resize(width, 760);
        QTRY_COMPARE(page()->property("displayMode").toString(), mode);
        QCOMPARE(m_app.ui().find(QStringLiteral("navigationPane"))->isVisible(), paneVisible);
        if (!paneVisible) {
            // In minimal mode the pane is shown from the menu button and hides itself again once a
            // pane is chosen.
            m_app.clickOn(QStringLiteral("paneMenuButton"));
            QTRY_VERIFY(m_app.ui().find(QStringLiteral("navigationPane"))->isVisible());
            m_app.clickOn(QStringLiteral("pane_Корзина"));
            QTRY_COMPARE(visibleHeader(), QStringLiteral("Корзина"));
            QTRY_VERIFY(!m_app.ui().find(QStringLiteral("navigationPane"))->isVisible());
        }
        // Restores the wide layout for the slots that follow.
        m_app.window()->resize(1200, 760);
    }

    void selectionIndicatorSlides()
    {
        m_app.clickOn(QStringLiteral("pane_Главная"));
        QQuickItem *indicator = m_app.ui().find(QStringLiteral("selectionIndicator"));
        QTRY_COMPARE(indicator->property("target").value<QQuickItem *>()->objectName(), QStringLiteral("pane_Главная"));
        // Lets any slide from an earlier selection finish, so start is a resting position.
        QTest::qWait(600);
        const qreal start = indicator->y();
        m_app.clickOn(QStringLiteral("pane_Счета"));
        // Samples 200 ms into the slide. The y must be past the start yet more than 1 px short of
        // the end, so a jump straight to the end fails. This needs "Счета" to sit below "Главная".
        QTest::qWait(200);
        const qreal midway = indicator->y();
        QVERIFY2(midway > start, "the indicator jumped or did not move");
        QQuickItem *target = m_app.ui().find(QStringLiteral("pane_Счета"));
        // The end is the y that centres the indicator on the target: the target's middle mapped
        // into the indicator's parent, less half the indicator's height.
        const qreal end = target->mapToItem(indicator->parentItem(), QPointF(0, target->height() / 2)).y()
                          - indicator->height() / 2;
        QVERIFY2(midway < end - 1, "the indicator jumped");
        QTRY_COMPARE_WITH_TIMEOUT(indicator->y(), end, 1000);
    }

    void dateNotice()
    {
        // Taken before the presses; the notice text is checked against this date.
        const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        m_app.clickOn(QStringLiteral("dateButton"));
        // A second press 1 s later opens a second notice beside the first.
        QTest::qWait(1000);
        m_app.clickOn(QStringLiteral("dateButton"));
        QTRY_COMPARE(m_app.ui().findAll(QStringLiteral("dateNotice")).size(), 2);
        QQuickItem *notice = m_app.ui().find(QStringLiteral("dateNotice"));
        QCOMPARE(m_app.ui().find(QStringLiteral("dateNoticeTitle"), notice)->property("text").toString(),
                 QStringLiteral("База оборудования"));
        QCOMPARE(m_app.ui().find(QStringLiteral("dateNoticeText"), notice)->property("text").toString(),
                 QStringLiteral("Дата версии загруженной базы: ") + today);
        // Each closes itself 3 s after its own press.
        QTRY_COMPARE_WITH_TIMEOUT(m_app.ui().findAll(QStringLiteral("dateNotice")).size(), 1, 2600);
        // With presses at about 0 s and 1 s, the notices close at about 3 s and 4 s. The count
        // reached 2 near 1 s, so one is gone within a further 2.6 s and the other within 1.5 s
        // after that.
        QTRY_COMPARE_WITH_TIMEOUT(m_app.ui().findAll(QStringLiteral("dateNotice")).size(), 0, 1500);

        m_app.clickOn(QStringLiteral("dateButton"));
        QQuickItem *shown = m_app.waitFor(QStringLiteral("dateNotice"));
        // The notice slides in; a click before it settles can miss the cross.
        QTest::qWait(600);
        m_app.clickOn(QStringLiteral("dateNoticeClose"), shown);
        // The close cross removes the notice well before its 3 s timer would.
        QTRY_COMPARE_WITH_TIMEOUT(m_app.ui().findAll(QStringLiteral("dateNotice")).size(), 0, 500);
    }

    // Signing in another account through the account pane starts the
    // signed-in page over for that account.
    void authSwitchesTheAccount()
    {
        // The QPointer becomes null when the old page is destroyed, which tells a rebuilt page
        // apart from the same one.
        QPointer<QQuickItem> before = page();
        QVERIFY(before);
        m_app.clickOn(QStringLiteral("pane_Аккаунт"));
        QQuickItem *pages = m_app.ui().find(QStringLiteral("pages"));
        // Again the fourth child of "pages" is taken as the account pane's body.
        auto *navigator = qobject_cast<QQuickItem *>(pages->childItems().at(3))->property("navigator").value<QQuickItem *>();
        QQuickItem *auth = m_app.ui().find(QStringLiteral("auth"), navigator);
        m_app.typeInto(QStringLiteral("email"), QStringLiteral("admin@lyra.local"), auth);
        m_app.typeInto(QStringLiteral("password"), QStringLiteral("admin123"), auth);
        m_app.clickOn(QStringLiteral("submit"), auth);
        // Requires both that the old page is gone and that a new one exists, within 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(!before && page(), 10000);
        QCOMPARE(m_app.services()->userEmail(), QStringLiteral("admin@lyra.local"));
        // The rebuilt page starts on "Главная".
        QTRY_COMPARE(visibleHeader(), QStringLiteral("Актуальный список оборудования"));
    }
};

QTEST_MAIN(DesktopShellTest)
#include "test_desktop_shell.moc"
