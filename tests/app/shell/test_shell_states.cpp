// The shells' state classes: the phone menu's items and pages, the desktop
// page's date text.

#include "shells/desktop/my_page_widget.h"
#include "shells/mobile/home_page.h"

#include <QSignalSpy>
#include <QTest>

using namespace lyra;

// Tests the shells' state classes without QML. It covers HomePageState's static title-to-page
// mapping, its item list by role and select(), and MyPageWidgetState's date text and defaults.
// Each slot builds its own state object, so nothing is shared between them.
class ShellStatesTest : public QObject {
    Q_OBJECT

private slots:
    void getScreen_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("page");
        QTest::addRow("catalogue") << "Оборудование" << "ProductList";
        QTest::addRow("cart") << "Корзина" << "CartPage";
        QTest::addRow("invoices") << "Счета" << "PaymentPage";
        QTest::addRow("management") << "Управление" << "ManageInvoice";
        // Any title outside the four known ones maps to "PaymentPage".
        QTest::addRow("any other") << "Настройки" << "PaymentPage";
    }
    void getScreen()
    {
        QFETCH(QString, title);
        QFETCH(QString, page);
        QCOMPARE(HomePageState::getScreen(title), page);
    }

    void menuItemsByRole()
    {
        HomePageState state;
        // A new state starts on "Счета" and its page.
        QCOMPARE(state.currentItem(), QStringLiteral("Счета"));
        QCOMPARE(state.currentPage(), QStringLiteral("PaymentPage"));
        auto titles = [&state] {
            QStringList list;
            for (const QVariant &item : state.items())
                list << item.toMap().value(QStringLiteral("title")).toString();
            return list;
        };
        QCOMPARE(titles(), (QStringList{"Оборудование", "Корзина", "Счета"}));
        QSignalSpy changed(&state, &HomePageState::itemsChanged);
        // Turning the administrator role on emits itemsChanged exactly once and appends
        // "Управление" at the end.
        state.setAdmin(true);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(titles(), (QStringList{"Оборудование", "Корзина", "Счета", "Управление"}));
    }

    void select()
    {
        HomePageState state;
        QSignalSpy changed(&state, &HomePageState::currentItemChanged);
        // select returns true for a listed title and moves currentPage with it.
        QVERIFY(state.select(QStringLiteral("Корзина")));
        QCOMPARE(state.currentPage(), QStringLiteral("CartPage"));
        QVERIFY(state.select(QStringLiteral("Корзина")));
        QCOMPARE(changed.count(), 1); // the same item again changes nothing
        // An unknown title returns false and leaves the current item as it was.
        QVERIFY(!state.select(QStringLiteral("Нет такого")));
        QCOMPARE(state.currentItem(), QStringLiteral("Корзина"));
    }

    void pageDate_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        QTest::addRow("leading zeros") << QDate(2024, 3, 5) << "05.03.2024";
        QTest::addRow("two-digit day and month") << QDate(2023, 12, 31) << "31.12.2023";
        // The year is not padded: 999 gives "999", not "0999".
        QTest::addRow("early year") << QDate(999, 1, 1) << "01.01.999";
    }
    void pageDate()
    {
        QFETCH(QDate, date);
        QFETCH(QString, text);
        QCOMPARE(MyPageWidgetState::pageDateText(date), text);
    }

    void dateNoticeText()
    {
        MyPageWidgetState state;
        // pageDate is today's date in the same format, and the notice text appends it to a fixed
        // prefix.
        QCOMPARE(state.pageDate(), MyPageWidgetState::pageDateText(QDate::currentDate()));
        QCOMPARE(state.dateNoticeTitle(), QStringLiteral("База оборудования"));
        QCOMPARE(state.dateNoticeText(), QStringLiteral("Дата версии загруженной базы: ") + state.pageDate());
        // The first pane is selected at start.
        QCOMPARE(state.selectedPane(), 0);
    }
};

QTEST_GUILESS_MAIN(ShellStatesTest)
#include "test_shell_states.moc"
