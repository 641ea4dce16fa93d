// The invoice screens' real QML against a local cloud, with a customer and an
// administrator: two issued invoices under "Сформированные", one marked paid
// and then shipped from the management sheet, the other withdrawn from the
// viewer through its delete button and ConfirmDeleteDialog; the share
// buttons of the cards and of the viewer hand the address over (on a desktop
// to the clipboard, with a green message); a customer gets no management data.

#include "app_services.h"
#include "components/snack_bar_service.h"
#include "cloud/account_documents.h"
#include "cloud/auth_client.h"
#include "cloud/firestore_client.h"
#include "invoice/upload_file.h"
#include "platform/desktop_platform.h"
#include "platform/share_facility.h"
#include "screens/invoice_screen.h"
#include "screens/manage_invoice.h"
#include "ui_driver.h"

#include "../../cloud/cloud_test_backends.h"
#include "coro_test.h"
#include "log_capture.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QScopeGuard>
#include <QtQml/QQmlExtensionPlugin>

#include <memory>

// This links the statically built module plugin, so the generated host files can resolve "import
// Lyra.App".
Q_IMPORT_QML_PLUGIN(Lyra_AppPlugin)

using namespace lyra;
using namespace lyra::testing;

namespace {

// Records what would go to the platform instead of a share sheet or browser.
struct RecordingPlatform : PlatformBackend {
    // Both lists belong to the test, which must outlive the backend. shareText and openUrl only
    // append.
    QStringList *shared;
    QStringList *opened;
    RecordingPlatform(QStringList *s, QStringList *o) : shared(s), opened(o) {}
    void shareText(QQuickItem *, const QString &text) override { shared->append(text); }
    bool openUrl(const QUrl &address) override
    {
        opened->append(address.toString());
        // It reports success without opening anything, so a test can check that nothing was
        // opened.
        return true;
    }
};

// The two pages give the viewer a known page count, which issueMarkAndWithdraw waits for.
QByteArray twoPagePdf(const QString &title)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        painter.setFont(QFont(QStringLiteral("Liberation Sans"), 24));
        painter.drawText(QRectF(0, 0, 8000, 2000), title + QStringLiteral(", страница 1"));
        writer.newPage();
        painter.drawText(QRectF(0, 0, 8000, 2000), title + QStringLiteral(", страница 2"));
    }
    return buffer.data();
}

// Each row becomes "heading|name". A row with an empty heading continues the group above it, for
// example "|Счет ГКП1-100000002.pdf".
QStringList shape(const QVariantList &rows)
{
    QStringList out;
    for (const QVariant &row : rows)
        out.append(row.toMap().value("heading").toString() + QLatin1Char('|') + row.toMap().value("name").toString());
    return out;
}

} // namespace

// The slots share one cloud, set of accounts and engine, and they run in order.
// viewerOfAShippedInvoiceCannotDelete relies on issueMarkAndWithdraw having left a shipped invoice
// as the customer's last row.
class TestInvoiceFlow : public QObject {
    Q_OBJECT

private:
    LocalCloud m_cloud;
    Settings m_settings;
    std::unique_ptr<AppServices> m_services;
    // The facility starts without a backend. initTestCase gives it the recording one.
    ShareFacility m_share{nullptr};
    QStringList m_shared;
    QStringList m_opened;
    QString m_customer;
    QString m_admin;
    // Each share test increments this to issue an invoice with a number no other test uses.
    int m_issued = 0;
    // The generated host QML files are written here.
    QTemporaryDir m_qmlDir;
    // One engine for every view: the services singleton belongs to one.
    std::unique_ptr<QQmlEngine> m_engine;

    void signIn(const QString &email)
    {
        // Every account this test creates has the password "secret1".
        runTask(m_services->auth()->signIn(email, QStringLiteral("secret1")));
        QVERIFY(m_services->signedIn());
    }

    // A view whose root is a navigator starting with the given screen.
    std::unique_ptr<QQuickView> show(const QString &screen)
    {
        // Example: show("InvoiceScreen") writes InvoiceScreenHost.qml, whose LyraStackView starts
        // with InvoiceScreen {}. The file is overwritten on each call.
        const QString path = m_qmlDir.filePath(screen + QStringLiteral("Host.qml"));
        QFile file(path);
        // Every failure returns an empty pointer, which the callers check with QVERIFY.
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(QStringLiteral("import QtQuick\nimport QtQuick.Controls\nimport Lyra.App\n"
                                  "LyraStackView { width: 412; height: 760; objectName: \"host\"\n"
                                  "  startPage: Component { %1 {} } }\n")
                       .arg(screen)
                       .toUtf8());
        file.close();
        auto view = std::make_unique<QQuickView>(m_engine.get(), nullptr);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->setSource(QUrl::fromLocalFile(path));
        if (view->status() != QQuickView::Ready) {
            qWarning() << view->errors();
            return {};
        }
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            return {};
        return view;
    }

    // Items by name anywhere in the window, popups and list rows included.
    static QQuickItem *findItem(QQuickItem *from, const QString &name)
    {
        // This is a depth-first walk over visual children that returns the first match in
        // pre-order.
        if (from->objectName() == name)
            return from;
        const auto children = from->childItems();
        for (QQuickItem *child : children) {
            if (QQuickItem *found = findItem(child, name))
                return found;
        }
        return nullptr;
    }
    QQuickItem *find(QQuickView &view, const QString &name) { return findItem(view.contentItem(), name); }
    QObject *findObject(QQuickView &view, const QString &name)
    {
        // This walks the QObject tree rather than the visual one, to reach non-visual objects such
        // as the sheet.
        return view.rootObject()->findChild<QObject *>(name);
    }

    void click(QQuickView &view, QQuickItem *item)
    {
        QVERIFY(item);
        // The centre is mapped to scene coordinates, which the click uses as a window position.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
    }

    // The visible item once no navigator around it slides a page (a
    // navigator drops the clicks it gets meanwhile); null after 10 s.
    QQuickItem *settled(QQuickView &view, const QString &name, QQuickItem *within = nullptr)
    {
        auto ready = [&]() -> QQuickItem * {
            QQuickItem *item = findItem(within ? within : view.contentItem(), name);
            return item && item->isVisible() && UiDriver::isSettled(item) ? item : nullptr;
        };
        // After up to 10 s of polling, the item is looked up again so it can be returned.
        return QTest::qWaitFor([&] { return ready() != nullptr; }, 10000) ? ready() : nullptr;
    }
    // A mouse click in the middle of the settled item, as a user presses it.
    void press(QQuickView &view, const QString &name, QQuickItem *within = nullptr)
    {
        QQuickItem *item = settled(view, name, within);
        QVERIFY2(item, qPrintable(QStringLiteral("no visible ") + name));
        click(view, item);
    }

    // The PDF is uploaded through the shared storage client, and only then is the returned address
    // appended to the signed-in account's invoices. A customer must be signed in.
    QString issue(const QString &number)
    {
        const QString url = runTask(invoice::uploadFile(m_settings, m_services->auth(), m_services->network(),
                                                         twoPagePdf(number), QStringLiteral("Счет ГКП1-") + number));
        runTask(m_services->accounts()->appendInvoice(url));
        return url;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_cloud.start({}, &error), qPrintable(error));
        m_settings = settingsFor(m_cloud.url());
        // The mobile shell is chosen before AppServices is built from these settings.
        m_settings.shell = QStringLiteral("mobile");
        m_services = std::make_unique<AppServices>(m_settings);
        m_services->createAccountClient();
        m_services->createDatabaseClient();
        // The instance is registered before the engine exists and before any host file imports
        // Lyra.App.
        qmlRegisterSingletonInstance("Lyra.App", 1, 0, "Services", m_services.get());
        m_engine = std::make_unique<QQmlEngine>();
        // The module's QML files live in the resources under Lyra/App.
        m_engine->addImportPath(QStringLiteral("qrc:/"));
        // Shared and opened addresses land in m_shared and m_opened instead of going to the
        // platform.
        m_share.setBackend(std::make_unique<RecordingPlatform>(&m_shared, &m_opened));

        m_customer = uniqueEmail(QStringLiteral("customer"));
        m_admin = uniqueEmail(QStringLiteral("admin"));
        for (const QString &email : {m_customer, m_admin}) {
            runTask(m_services->auth()->signUp(email, QStringLiteral("secret1")));
            signIn(email);
            // Each account's document is created with its own uid while that account is signed in.
            runTask(m_services->accounts()->create(m_services->auth()->currentUser().uid, email));
        }
        // The role is changed with the cloud's tool directly in its data, and the tool must exit
        // with 0.
        QCOMPARE(m_cloud.runTool({"set-role", "--data", m_cloud.dataDir(), m_admin, "admin"}), 0);
    }

    void issueMarkAndWithdraw()
    {
        signIn(m_customer);
        const QString first = issue(QStringLiteral("100000001"));
        const QString second = issue(QStringLiteral("100000002"));
        const QString firstName = QStringLiteral("Счет ГКП1-100000001.pdf");
        const QString secondName = QStringLiteral("Счет ГКП1-100000002.pdf");

        // The customer sees both as formed.
        auto list = show(QStringLiteral("InvoiceScreen"));
        QVERIFY(list);
        auto *invoices = list->rootObject()->findChild<InvoiceScreenState *>();
        QVERIFY(invoices);
        QTRY_VERIFY_WITH_TIMEOUT(!invoices->loading(), 10000);
        // Only the first row of a group carries the heading.
        QCOMPARE(shape(invoices->rows()), (QStringList{"Сформированные|" + firstName, "|" + secondName}));
        QTRY_VERIFY(find(*list, QStringLiteral("invoiceCard_") + firstName));

        // The administrator marks the first one paid, then shipped.
        signIn(m_admin);
        auto manage = show(QStringLiteral("ManageInvoice"));
        QVERIFY(manage);
        auto *managed = manage->rootObject()->findChild<ManageInvoiceState *>();
        QVERIFY(managed);
        QTRY_VERIFY_WITH_TIMEOUT(!managed->loading() && managed->rows().size() >= 2, 10000);
        // On the first tab back is disabled. After the last step forward is disabled as well.
        QVERIFY(!find(*manage, QStringLiteral("manageBack"))->isEnabled());
        QObject *sheet = findObject(*manage, QStringLiteral("invoiceSheet"));
        QVERIFY(sheet);
        for (const QString &next : {QStringLiteral("Оплаченные"), QStringLiteral("Отгруженные")}) {
            // The sheet opens for the first invoice, and its button moves the invoice one status
            // on. The first pass lands on "Оплаченные" and the second on "Отгруженные", each time
            // showing only that invoice.
            QMetaObject::invokeMethod(sheet, "openFor", Q_ARG(QVariant, first));
            QTRY_VERIFY(sheet->property("opened").toBool());
            QQuickItem *button = find(*manage, QStringLiteral("sheetButton"));
            QVERIFY(button);
            click(*manage, button);
            QTRY_COMPARE_WITH_TIMEOUT(managed->title(), next, 10000);
            QTRY_VERIFY(!managed->loading());
            QCOMPARE(managed->shownList().size(), 1);
            QCOMPARE(managed->shownList().first().url, first);
        }
        QVERIFY(!find(*manage, QStringLiteral("manageForward"))->isEnabled());

        // Back as the customer: the first one has moved.
        signIn(m_customer);
        // The customer's list is reloaded by hand, because the screen does not reload when the
        // account signs in again.
        invoices->_update();
        QTRY_VERIFY_WITH_TIMEOUT(!invoices->loading(), 10000);
        QCOMPARE(shape(invoices->rows()),
                 (QStringList{"Сформированные|" + secondName, "Отгруженные|" + firstName}));

        // The second one is withdrawn from the viewer, opened by a tap on its card.
        LogCapture log;
        press(*list, QStringLiteral("invoiceCard_") + secondName);
        QQuickItem *viewer = settled(*list, QStringLiteral("myPdfViewer"));
        QVERIFY(viewer);
        QCOMPARE(viewer->property("address").toString(), second);
        QQuickItem *pages = nullptr;
        // The viewer is ready only once both pages of the PDF from twoPagePdf are counted.
        QTRY_VERIFY_WITH_TIMEOUT((pages = find(*list, QStringLiteral("pdfPages"))) && pages->property("count").toInt() == 2,
                                 10000);
        auto *dialog = viewer->findChild<QObject *>(QStringLiteral("confirmDeleteDialog"));
        QVERIFY(dialog);

        // "Отмена" leaves the invoice and the viewer as they were.
        press(*list, QStringLiteral("deleteInvoiceButton"));
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("Удалить счет?"));
        QCOMPARE(settled(*list, QStringLiteral("confirmDeleteCancel"))->property("text").toString(),
                 QStringLiteral("Отмена"));
        QCOMPARE(settled(*list, QStringLiteral("confirmDeleteOk"))->property("text").toString(),
                 QStringLiteral("Удалить"));
        press(*list, QStringLiteral("confirmDeleteCancel"));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        // A depth of 2 means the list and the viewer are both still on the stack.
        QCOMPARE(list->rootObject()->property("depth").toInt(), 2);
        QVERIFY(!log.contains(QStringLiteral("Invoice deleted")));
        QCOMPARE(runTask(m_services->accounts()->ownInvoices()).size(), 2);

        // "Удалить" removes it, reloads the list and closes the viewer.
        press(*list, QStringLiteral("deleteInvoiceButton"));
        QTRY_VERIFY(dialog->property("opened").toBool());
        press(*list, QStringLiteral("confirmDeleteOk"));
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Invoice deleted")), 10000);
        // The depth returns to 1 once the viewer has been popped after the deletion.
        QTRY_COMPARE(list->rootObject()->property("depth").toInt(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!invoices->loading(), 10000);
        QCOMPARE(shape(invoices->rows()), QStringList{"Отгруженные|" + firstName});
        QVERIFY(log.contains(QStringLiteral("ON RETURN")));
        // The account's stored list, read directly, keeps only the first invoice.
        const auto stored = runTask(m_services->accounts()->ownInvoices());
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().url, first);
    }

    void viewerOfAShippedInvoiceCannotDelete()
    {
        signIn(m_customer);
        auto list = show(QStringLiteral("InvoiceScreen"));
        QVERIFY(list);
        auto *invoices = list->rootObject()->findChild<InvoiceScreenState *>();
        QTRY_VERIFY_WITH_TIMEOUT(!invoices->loading(), 10000);
        QVERIFY(!invoices->rows().isEmpty());
        // This relies on issueMarkAndWithdraw having left the shipped first invoice as the last
        // row.
        const QVariantMap row = invoices->rows().last().toMap();
        QCOMPARE(row.value("status").toString(), QStringLiteral("shipped"));
        // The viewer is opened through the screen's openInvoice with the row's data, without a
        // tap.
        QMetaObject::invokeMethod(find(*list, QStringLiteral("invoiceScreen")), "openInvoice", Q_ARG(QVariant, row));
        QQuickItem *viewer = nullptr;
        QTRY_VERIFY((viewer = find(*list, QStringLiteral("myPdfViewer"))));
        QVERIFY(!find(*list, QStringLiteral("deleteInvoiceButton"))->isVisible());
    }

    void customerGetsNoManagementData()
    {
        signIn(m_customer);
        // The direct call must throw for a customer. The screen then shows error text, no rows and
        // a retry button.
        QVERIFY_THROWS_EXCEPTION(std::exception, runTask(m_services->accounts()->allInvoices()));
        auto manage = show(QStringLiteral("ManageInvoice"));
        QVERIFY(manage);
        auto *managed = manage->rootObject()->findChild<ManageInvoiceState *>();
        QTRY_VERIFY_WITH_TIMEOUT(!managed->loading(), 10000);
        QVERIFY(!managed->errorText().isEmpty());
        QVERIFY(managed->rows().isEmpty());
        QVERIFY(find(*manage, QStringLiteral("manageRetry"))->isVisible());
    }

    // Each share button hands the invoice's address to the platform.
    void shareButtons_data()
    {
        QTest::addColumn<bool>("asAdmin");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("cardPrefix");
        QTest::addColumn<bool>("fromViewer");
        QTest::addRow("card of the customer's list") << false << "InvoiceScreen" << "invoiceCard_" << false;
        QTest::addRow("card of the management list") << true << "ManageInvoice" << "manageCard_" << false;
        QTest::addRow("viewer opened from the customer's list") << false << "InvoiceScreen" << "invoiceCard_" << true;
        QTest::addRow("viewer opened from the management list") << true << "ManageInvoice" << "manageCard_" << true;
    }
    void shareButtons()
    {
        QFETCH(bool, asAdmin);
        QFETCH(QString, screen);
        QFETCH(QString, cardPrefix);
        QFETCH(bool, fromViewer);

        signIn(m_customer);
        // Example: the first row raises m_issued to 1 and issues number 200000001, which is kept
        // apart from the 1000000xx numbers.
        const QString number = QString::number(200000000 + ++m_issued);
        const QString url = issue(number);
        const QString name = QStringLiteral("Счет ГКП1-") + number + QStringLiteral(".pdf");
        // The invoice is issued as the customer and then seen by the administrator in the
        // management list.
        if (asAdmin)
            signIn(m_admin);

        auto view = show(screen);
        QVERIFY(view);
        QQuickItem *card = settled(*view, cardPrefix + name);
        QVERIFY2(card, qPrintable(QStringLiteral("no card ") + name));
        // The lists are cleared after the card settles, so only the press below can fill them.
        m_shared.clear();
        m_opened.clear();
        if (fromViewer) {
            click(*view, card);
            QQuickItem *viewer = settled(*view, QStringLiteral("myPdfViewer"));
            QVERIFY(viewer);
            QCOMPARE(viewer->property("address").toString(), url);
            // Only the customer's own formed invoice may be withdrawn.
            QCOMPARE(find(*view, QStringLiteral("deleteInvoiceButton"))->isVisible(), !asAdmin);
            press(*view, QStringLiteral("viewerShareButton"), viewer);
        } else {
            press(*view, QStringLiteral("shareButton"), card);
        }
        // The share reaches the backend asynchronously after the click, hence the polling.
        QTRY_COMPARE(m_shared, QStringList{url});
        // Sharing opens nothing and leaves the page where it was.
        QVERIFY(m_opened.isEmpty());
        QCOMPARE(view->rootObject()->property("depth").toInt(), fromViewer ? 2 : 1);
    }

    // A message at the bottom of the window must not cover "Отправить": the
    // button moves up above it and still takes a click (sharing twice in a
    // row on a desktop, or a message from the list just before).
    void viewerShareButtonAboveAMessage()
    {
        signIn(m_customer);
        const QString number = QString::number(200000000 + ++m_issued);
        const QString url = issue(number);
        auto view = show(QStringLiteral("InvoiceScreen"));
        QVERIFY(view);
        press(*view, QStringLiteral("invoiceCard_Счет ГКП1-") + number + QStringLiteral(".pdf"));
        QQuickItem *viewer = settled(*view, QStringLiteral("myPdfViewer"));
        QVERIFY(viewer);
        QQuickItem *button = settled(*view, QStringLiteral("viewerShareButton"), viewer);
        QVERIFY(button);
        // This is the button's bottom edge in scene coordinates before any message appears.
        const qreal bottomBefore = button->mapToScene(QPointF(0, button->height())).y();

        // The service is taken from the same engine as the view, so its message appears in this
        // window.
        auto *messages = m_engine->singletonInstance<SnackBarService *>(
            qmlTypeId("Lyra.App", 1, 0, "SnackBarService"));
        QVERIFY(messages);
        messages->showSnackBar(viewer, QStringLiteral("Ссылка на счет скопирована в буфер обмена"), false);
        QQuickItem *bar = settled(*view, QStringLiteral("snackBar"));
        QVERIFY(bar);
        const qreal barTop = bar->mapToScene(QPointF(0, 0)).y();
        QVERIFY(barTop < bottomBefore); // the test means something: it would cover the button
        // The button must rise until its bottom is at or above the top of the message.
        QTRY_VERIFY(button->mapToScene(QPointF(0, button->height())).y() <= barTop);

        m_shared.clear();
        press(*view, QStringLiteral("viewerShareButton"), viewer);
        QTRY_COMPARE(m_shared, QStringList{url});

        // Once the message is gone the button returns to its place.
        delete bar;
        QTRY_COMPARE(button->mapToScene(QPointF(0, button->height())).y(), bottomBefore);
    }

    // Desktops: the address goes to the clipboard and a green message says so.
    void desktopShareCopiesTheAddress()
    {
        signIn(m_customer);
        const QString number = QString::number(200000000 + ++m_issued);
        const QString url = issue(number);
        auto view = show(QStringLiteral("InvoiceScreen"));
        QVERIFY(view);
        QQuickItem *card = settled(*view, QStringLiteral("invoiceCard_Счет ГКП1-") + number + QStringLiteral(".pdf"));
        QVERIFY(card);

        // The real desktop backend is swapped in. The guard restores the recording one even if a
        // check below returns early.
        m_share.setBackend(std::make_unique<DesktopPlatform>());
        const auto restore = qScopeGuard(
            [this] { m_share.setBackend(std::make_unique<RecordingPlatform>(&m_shared, &m_opened)); });
        QGuiApplication::clipboard()->clear();
        press(*view, QStringLiteral("shareButton"), card);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), url);
        QQuickItem *bar = settled(*view, QStringLiteral("snackBar"));
        QVERIFY(bar);
        QCOMPARE(bar->property("message").toString(), QStringLiteral("Ссылка на счет скопирована в буфер обмена"));
        QCOMPARE(bar->property("isError").toBool(), false);
        // The message must be green, not error-coloured.
        QCOMPARE(bar->property("color").value<QColor>(), QColor(QStringLiteral("#4CAF50")));
    }
};

// QQuickView windows and the clipboard need a GUI application, so the GUI-less main is not used
// here.
QTEST_MAIN(TestInvoiceFlow)
#include "test_invoice_flow.moc"
