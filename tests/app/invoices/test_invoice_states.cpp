// The invoice screens' state classes over fake services: the customer's
// groups, the management list's order and headings, the status switch, the
// sheet, marking, the viewer's download and deletion, and the status line.

#include "fake_invoice_services.h"
#include "screens/invoice_screen.h"
#include "screens/manage_invoice.h"
#include "screens/my_pdf_viewer.h"
#include "screens/status_line_painter.h"

#include "coro_test.h"
#include "log_capture.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace lyra;
using namespace lyra::testing;

namespace {

// Builds an entry whose address comes from storageUrl for the number; an empty paid or shipped
// date leaves the invoice at an earlier stage, which the grouping rows depend on.
InvoiceEntry entry(const QString &number, const QString &formed, const QString &paid = {},
                   const QString &shipped = {})
{
    return {storageUrl(number), formed, paid, shipped};
}

// Wraps entry through ManagementRecord::fromEntry with a document id that defaults to "doc"; the
// marking test passes distinct ids so it can tell which record a mark reached.
ManagementRecord record(const QString &number, const QString &formed, const QString &paid = {},
                        const QString &shipped = {}, const QString &document = QStringLiteral("doc"))
{
    return ManagementRecord::fromEntry(entry(number, formed, paid, shipped), document);
}

// "heading|name" per row; the number alone stands for the name.
QStringList shape(const QVariantList &rows)
{
    QStringList out;
    for (const QVariant &row : rows) {
        const QVariantMap map = row.toMap();
        QString name = map.value("name").toString();
        // For example "Счет ГКП1-2.pdf" is cut down to "2", and any text that lacks the prefix or
        // extension passes through unchanged.
        name.remove(QStringLiteral("Счет ГКП1-")).remove(QStringLiteral(".pdf"));
        // An empty heading still yields the bar, so a row that continues the group above shows as
        // "|4".
        out.append(map.value("heading").toString() + QLatin1Char('|') + name);
    }
    return out;
}

void waitFor(const std::function<bool()> &done)
{
    // QTRY_VERIFY_WITH_TIMEOUT spins the event loop until done holds or 5000 ms pass; a timeout
    // records a failure and returns from this helper only, so the calling test still runs its
    // later checks.
    QTRY_VERIFY_WITH_TIMEOUT(done(), 5000);
}

} // namespace

// Registering these types lets QTest::addColumn and QFETCH carry them as data columns.
Q_DECLARE_METATYPE(QList<lyra::InvoiceEntry>)
Q_DECLARE_METATYPE(QList<lyra::ManagementRecord>)
Q_DECLARE_METATYPE(lyra::ManagementRecord)

class TestInvoiceStates : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs stored entries with the expected "heading|number" rows: in the first row, 2
    // and 4 have only a formed date, 3 has a paid date and 1 a shipped one, so the groups are
    // formed, paid, then shipped, each keeping stored order, with the heading on the group's first
    // row only.
    void customerGroups_data()
    {
        QTest::addColumn<QList<InvoiceEntry>>("entries");
        QTest::addColumn<QStringList>("rows");
        QTest::addRow("all three groups, stored order within each")
            << QList<InvoiceEntry>{entry("1", "01.12.2026", "", "03.12.2026"), entry("2", "02.12.2026"),
                                   entry("3", "02.12.2026", "05.12.2026"), entry("4", "03.12.2026")}
            << QStringList{"Сформированные|2", "|4", "Оплаченные|3", "Отгруженные|1"};
        QTest::addRow("no formed: the first heading is the paid one")
            << QList<InvoiceEntry>{entry("1", "01.12.2026", "02.12.2026"), entry("2", "01.12.2026", "", "02.12.2026")}
            << QStringList{"Оплаченные|1", "Отгруженные|2"};
        // With both paid and shipped dates set, the entry falls only in the shipped group, so the
        // later stage wins.
        QTest::addRow("shipped only, both dates set")
            << QList<InvoiceEntry>{entry("1", "01.12.2026", "02.12.2026", "03.12.2026")}
            << QStringList{"Отгруженные|1"};
        // An empty list gives no rows and no headings at all.
        QTest::addRow("no invoices") << QList<InvoiceEntry>{} << QStringList{};
    }
    void customerGroups()
    {
        QFETCH(QList<InvoiceEntry>, entries);
        QFETCH(QStringList, rows);
        FakeInvoiceData data;
        data.own = entries;
        InvoiceScreenState state(fakeServices(&data));
        LogCapture log;
        // The state reports loading from construction, before any load has run.
        QVERIFY(state.loading());
        // runTask drives the coroutine to its end here, so every check below sees the finished
        // load.
        runTask(state._getInvoicesList());
        QVERIFY(!state.loading());
        QCOMPARE(state.count(), int(entries.size()));
        QCOMPARE(shape(state.rows()), rows);
        // The load logs its entry count as "Length: N", N being the number of stored entries.
        QVERIFY(log.contains(QStringLiteral("Length: ") + QString::number(entries.size())));
        for (const QVariant &row : state.rows()) {
            const QVariantMap map = row.toMap();
            // A row is deletable exactly when its status is formed; paid and shipped rows are not.
            QCOMPARE(map.value("deletable").toBool(), map.value("status").toString() == "formed");
        }
    }

    // Signed out, the load never calls the own-invoices service and ends with no rows and no
    // error, even though data holds an entry.
    void signedOutShowsEmptyWithoutAsking()
    {
        FakeInvoiceData data;
        data.signedIn = false;
        data.own = {entry("1", "01.12.2026")};
        InvoiceScreenState state(fakeServices(&data));
        runTask(state._getInvoicesList());
        QCOMPARE(data.ownCalls, 0);
        QCOMPARE(state.count(), 0);
        QVERIFY(!state.loading());
        QVERIFY(state.errorText().isEmpty());
    }

    void failedLoadOffersRetry()
    {
        FakeInvoiceData data;
        data.own = {entry("1", "01.12.2026")};
        // The fake services fail with this text while it is set; clearing it lets the next call
        // succeed.
        data.failWith = QStringLiteral("PERMISSION_DENIED");
        InvoiceScreenState state(fakeServices(&data));
        runTask(state._getInvoicesList());
        QVERIFY(!state.loading()); // no endless indicator
        QVERIFY(!state.errorText().isEmpty());
        QVERIFY(state.rows().isEmpty());

        data.failWith.clear();
        // retry starts a new load without handing back a task, so the test waits on the loading
        // flag instead of runTask.
        state.retry();
        waitFor([&] { return !state.loading(); });
        QVERIFY(state.errorText().isEmpty());
        QCOMPARE(shape(state.rows()), QStringList{"Сформированные|1"});
    }

    void malformedEntryIsAFailedLoad()
    {
        // An entry that lacks a text stops the load; the screen says so.
        FakeInvoiceData data;
        InvoiceServices services = fakeServices(&data);
        // Only ownInvoices is replaced, the other fake services stay; readInvoices gets a map
        // holding just the url and formed keys.
        services.ownInvoices = []() -> QCoro::Task<QList<InvoiceEntry>> {
            co_return readInvoices(QVariantList{QVariantMap{{"url", "u"}, {"formed", "01.01.2026"}}});
        };
        InvoiceScreenState state(services);
        runTask(state._getInvoicesList());
        QVERIFY(!state.loading());
        QVERIFY(!state.errorText().isEmpty());
    }

    // Two overlapping updates: only the newest load's result may land, and loading stays on until
    // that load ends.
    void updateShowsIndicatorUntilTheNewestLoadEnds()
    {
        FakeInvoiceData data;
        data.own = {entry("1", "01.12.2026")};
        InvoiceScreenState state(fakeServices(&data));
        runTask(state._getInvoicesList());
        QCOMPARE(state.count(), 1);

        LogCapture log;
        // A closed gate holds the fake's service calls until open() is called, so both updates
        // stay pending.
        data.gate.closed = true;
        state._update(); // a load that reads one invoice, held at the gate
        data.own.append(entry("2", "02.12.2026"));
        state._update(); // a newer load that reads two
        // _update logs "ON RETURN" even while its load is still held.
        QVERIFY(log.contains(QStringLiteral("ON RETURN")));
        QVERIFY(state.loading());
        // The rows are already cleared while the loads wait, so the old single row is not shown
        // meanwhile.
        QVERIFY(state.rows().isEmpty());
        data.gate.open();
        waitFor([&] { return !state.loading(); });
        // Two rows can only come from the second load, which read after the second entry was
        // appended.
        QCOMPARE(shape(state.rows()), (QStringList{"Сформированные|1", "|2"}));
        // Three calls: the first load plus one per update.
        QCOMPARE(data.ownCalls, 3);
    }

    // The rows expect 16.12.2026 to be today: it gets the today heading, days in the same year
    // drop the year, and 05.03.2024 keeps it.
    void managementOrder_data()
    {
        QTest::addColumn<QString>("direction"); // from "formed", "" to stay
        QTest::addColumn<QList<ManagementRecord>>("records");
        QTest::addColumn<QStringList>("rows");
        // Days run newest first; records 1 and 3 share a day and keep their stored order, with
        // only the first carrying the day heading.
        QTest::addRow("newest day first, one heading per day, today and this year")
            << QString()
            << QList<ManagementRecord>{record("1", "01.12.2026"), record("2", "16.12.2026"),
                                       record("3", "01.12.2026"), record("4", "05.03.2024"),
                                       record("5", "01.01.2026")}
            << QStringList{"Сегодня|2", "1 декабря|1", "|3", "1 января|5", "5 марта 2024|4"};
        // One push shows the paid list: record 3 has no paid date and is left out, and 2, paid on
        // 15.12, comes before 1, paid on 11.12, though it was formed earlier.
        QTest::addRow("paid list goes by the paid date, not the formed one")
            << QStringLiteral("push")
            << QList<ManagementRecord>{record("1", "10.12.2026", "11.12.2026"), record("2", "01.12.2026", "15.12.2026"),
                                       record("3", "16.12.2026")}
            << QStringList{"15 декабря|2", "11 декабря|1"};
        // A date not in dd.MM.yyyy form sorts after valid ones and uses its raw text as heading;
        // the empty date follows it with no heading.
        QTest::addRow("a malformed date comes last under its raw text")
            << QString()
            << QList<ManagementRecord>{record("1", "2026-12-01"), record("2", "02.12.2026"), record("3", "")}
            << QStringList{"2 декабря|2", "2026-12-01|1", "|3"};
    }
    void managementOrder()
    {
        QFETCH(QString, direction);
        QFETCH(QList<ManagementRecord>, records);
        QFETCH(QStringList, rows);
        FakeInvoiceData data;
        data.all = records;
        ManageInvoiceState state(fakeServices(&data));
        runTask(state._getInvoicesList());
        // An empty direction keeps the formed list; otherwise changeScreen reloads, so the wait
        // looks for the second call to the all-records service.
        if (!direction.isEmpty()) {
            state.changeScreen(direction);
            waitFor([&] { return data.allCalls == 2 && !state.loading(); });
        }
        QCOMPARE(shape(state.rows()), rows);
    }

    // Each row gives the status reached by push and by pop: push stops at shipped, pop stops at
    // formed, and an unknown status goes to formed either way.
    void statusSwitch_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("push");
        QTest::addColumn<QString>("pop");
        QTest::addRow("formed") << "formed" << "paid" << "formed";
        QTest::addRow("paid") << "paid" << "shipped" << "formed";
        QTest::addRow("shipped") << "shipped" << "shipped" << "paid";
        QTest::addRow("unknown") << "lost" << "formed" << "formed";
    }
    void statusSwitch()
    {
        QFETCH(QString, status);
        QFETCH(QString, push);
        QFETCH(QString, pop);
        // nextStatus is static, so it is checked with no state or services at all.
        QCOMPARE(ManageInvoiceState::nextStatus(status, "push"), push);
        QCOMPARE(ManageInvoiceState::nextStatus(status, "pop"), pop);
    }

    void changeScreenReloadsAndRetitles()
    {
        FakeInvoiceData data;
        data.all = {record("1", "01.12.2026"), record("2", "01.12.2026", "02.12.2026"),
                    record("3", "01.12.2026", "", "03.12.2026")};
        ManageInvoiceState state(fakeServices(&data));
        LogCapture log;
        runTask(state._getInvoicesList());
        QCOMPARE(state.title(), QStringLiteral("Сформированные"));
        // For these three records the load must log both statistics lines with exactly these
        // values.
        QVERIFY(log.contains(QStringLiteral("STATISTICS Length func 0")));
        QVERIFY(log.contains(QStringLiteral("STATISTICS Length build 1")));

        // Two pushes move formed to paid to shipped; each starts a reload, so three calls in all
        // are awaited.
        state.changeScreen("push");
        state.changeScreen("push");
        waitFor([&] { return data.allCalls == 3 && !state.loading(); });
        QCOMPARE(state.selectedStatus(), QStringLiteral("shipped"));
        QCOMPARE(state.title(), QStringLiteral("Отгруженные"));
        // Only record 3 has a shipped date, so it alone is listed, under its shipped day.
        QCOMPARE(shape(state.rows()), QStringList{"3 декабря|3"});

        // A failed reload keeps the list it had and says so.
        data.failWith = QStringLiteral("UNAVAILABLE");
        // pop aims at paid, but its reload fails; the rows stay those of the shipped list.
        state.changeScreen("pop");
        waitFor([&] { return data.allCalls == 4 && !state.loading(); });
        QVERIFY(!state.errorText().isEmpty());
        QCOMPARE(shape(state.rows()), QStringList{"3 декабря|3"});
        data.failWith.clear();
        // retry repeats the failed reload, which now succeeds and lands on the paid screen, so the
        // pop's target was kept.
        state.retry();
        waitFor([&] { return data.allCalls == 5 && !state.loading(); });
        QCOMPARE(state.title(), QStringLiteral("Оплаченные"));
        QVERIFY(state.errorText().isEmpty());
    }

    // Expected dates mark placeholders with "*": a missing paid or shipped date shows "12.12.2012"
    // with its Placeholder flag set, while the button text and whether it is active follow the
    // status.
    void sheetOfEachStatus_data()
    {
        QTest::addColumn<ManagementRecord>("rec");
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("active");
        QTest::addRow("formed") << record("1", "01.12.2026")
                                << QStringList{"01.12.2026", "12.12.2012*", "12.12.2012*"}
                                << "Отметить оплаченным" << true;
        QTest::addRow("paid") << record("1", "01.12.2026", "02.12.2026")
                              << QStringList{"01.12.2026", "02.12.2026", "12.12.2012*"}
                              << "Отметить отгруженным" << true;
        // A shipped record with no paid date still gets the finished button, inactive, and a
        // placeholder paid date.
        QTest::addRow("shipped without a paid date") << record("1", "01.12.2026", "", "03.12.2026")
                                                     << QStringList{"01.12.2026", "12.12.2012*", "03.12.2026"}
                                                     << "Завершен" << false;
    }
    void sheetOfEachStatus()
    {
        QFETCH(ManagementRecord, rec);
        QFETCH(QStringList, dates);
        QFETCH(QString, button);
        QFETCH(bool, active);
        FakeInvoiceData data;
        data.all = {rec};
        ManageInvoiceState state(fakeServices(&data));
        runTask(state._getInvoicesList());
        // The sheet is read from the list that holds the record, so the screen is first pushed to
        // its status: none for formed, one for paid, two for shipped.
        const int pushes = rec.status == "paid" ? 1 : (rec.status == "shipped" ? 2 : 0);
        for (int i = 0; i < pushes; ++i)
            state.changeScreen("push");
        waitFor([&] { return !state.loading() && !state.rows().isEmpty(); });
        // sheet looks the record up by its storage url.
        const QVariantMap sheet = state.sheet(rec.url);
        QCOMPARE(sheet.value("name").toString(), QStringLiteral("Счет ГКП1-1"));
        // Appends "*" when the key's companion flag, such as paidPlaceholder, is true.
        auto date = [&](const char *key) {
            return sheet.value(key).toString()
                   + (sheet.value(QByteArray(key) + "Placeholder").toBool() ? "*" : "");
        };
        QCOMPARE((QStringList{sheet.value("formed").toString(), date("paid"), date("shipped")}), dates);
        QCOMPARE(sheet.value("buttonText").toString(), button);
        QCOMPARE(sheet.value("buttonActive").toBool(), active);
    }

    void markingMovesOnToTheReachedStatus()
    {
        FakeInvoiceData data;
        // Distinct document ids let the test check that the mark goes to record 2's document and
        // not to the first record's.
        data.all = {record("1", "01.12.2026", "", "", "alice"), record("2", "02.12.2026", "", "", "bob")};
        ManageInvoiceState state(fakeServices(&data));
        runTask(state._getInvoicesList());
        // Marking a formed record sends a paid mark for it, after which the screen moves to the
        // paid list by itself.
        runTask(state._updateInvoiceStatus(storageUrl("2")));
        QCOMPARE(data.markedPaid.size(), 1);
        QCOMPARE(data.markedPaid.first().documentId, QStringLiteral("bob"));
        waitFor([&] { return !state.loading() && state.selectedStatus() == "paid"; });
        QCOMPARE(state.title(), QStringLiteral("Оплаченные"));
        // Record 1 stays formed, so the paid list holds only 2, under today's heading because the
        // mark dated it today.
        QCOMPARE(shape(state.rows()), QStringList{"Сегодня|2"});

        // A second mark on the now paid record sends a shipped mark and moves the screen to the
        // shipped list.
        runTask(state._updateInvoiceStatus(storageUrl("2")));
        QCOMPARE(data.markedShipped.size(), 1);
        waitFor([&] { return !state.loading() && state.selectedStatus() == "shipped"; });
        QCOMPARE(shape(state.rows()), QStringList{"Сегодня|2"});

        // A shipped invoice has nothing left to mark.
        runTask(state._updateInvoiceStatus(storageUrl("2")));
        QCOMPARE(data.markedShipped.size(), 1);
    }

    void failedMarkingIsReported()
    {
        FakeInvoiceData data;
        data.all = {record("1", "01.12.2026")};
        ManageInvoiceState state(fakeServices(&data));
        runTask(state._getInvoicesList());
        // The spy counts actionFailed emissions, which is how a failed mark reaches the screen.
        QSignalSpy failed(&state, &ManageInvoiceState::actionFailed);
        data.failWith = QStringLiteral("PERMISSION_DENIED");
        runTask(state._updateInvoiceStatus(storageUrl("1")));
        QCOMPARE(failed.size(), 1);
        // A failed mark leaves the selected status at formed, so the screen does not move on.
        QCOMPARE(state.selectedStatus(), QStringLiteral("formed"));
    }

    void viewerKeepsTheDownloadForTheView()
    {
        FakeInvoiceData data;
        // A PDF header followed by 3000 filler bytes; the test reads the saved file back and
        // compares it whole.
        data.file = QByteArray("%PDF-1.4\n") + QByteArray(3000, 'x');
        MyPDFViewerState viewer(fakeServices(&data));
        // The title comes from the shown name alone, set before any download starts.
        viewer.setShownName(shownName("7"));
        QCOMPARE(viewer.title(), QStringLiteral("Счет ГКП1-7"));
        QVERIFY(viewer.loading());
        runTask(viewer.loadData(storageUrl("7")));
        QVERIFY(!viewer.loading());
        // documentSource is a local file url whose contents must equal the downloaded bytes.
        QFile file(viewer.documentSource().toLocalFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), data.file);
    }

    void viewerFailedDownloadOffersRetry()
    {
        FakeInvoiceData data;
        data.failWith = QStringLiteral("download failed with status 404");
        MyPDFViewerState viewer(fakeServices(&data));
        runTask(viewer.loadData(storageUrl("7")));
        QVERIFY(!viewer.loading());
        QVERIFY(!viewer.errorText().isEmpty());
        // After a failed download the source stays empty, so no stale file is shown.
        QVERIFY(viewer.documentSource().isEmpty());
        data.failWith.clear();
        viewer.retry();
        // retry downloads again from the address loadData was given.
        waitFor([&] { return !viewer.documentSource().isEmpty(); });
        QVERIFY(viewer.errorText().isEmpty());
    }

    void viewerDeletion_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addRow("removed") << false;
        QTest::addRow("removal refused") << true;
    }
    // One run lets removal succeed and the other refuses it; deleted and deleteFailed fire
    // exclusively, the log line and the removed list appear only on success, and deleting is false
    // after either.
    void viewerDeletion()
    {
        QFETCH(bool, fails);
        FakeInvoiceData data;
        if (fails)
            data.failWith = QStringLiteral("PERMISSION_DENIED");
        MyPDFViewerState viewer(fakeServices(&data));
        // setAddress gives the url to remove, with no download beforehand.
        viewer.setAddress(storageUrl("7"));
        QSignalSpy deleted(&viewer, &MyPDFViewerState::deleted);
        QSignalSpy failed(&viewer, &MyPDFViewerState::deleteFailed);
        LogCapture log;
        runTask(viewer.deleteInvoice());
        QCOMPARE(deleted.size(), fails ? 0 : 1);
        QCOMPARE(failed.size(), fails ? 1 : 0);
        QCOMPARE(log.contains(QStringLiteral("Invoice deleted")), !fails);
        QCOMPARE(data.removed, fails ? QStringList{} : QStringList{storageUrl("7")});
        QVERIFY(!viewer.deleting());
    }

    void pageChangeLine()
    {
        // No fake data is passed; logging a page change needs none here.
        MyPDFViewerState viewer(fakeServices(nullptr));
        LogCapture log;
        viewer.pageChanged(1, 3);
        // Exactly one log line, the page pair written as "current/total".
        QCOMPARE(log.lines(), QStringList{"page change: 1/3"});
    }

    void statusLine_data()
    {
        // Stages 1 to 3 stand for formed, paid and shipped: the accent line runs from x 30 to the
        // current stage, grey covers the rest to 270, and the current stage's dot grows from 6.5
        // to 8.5 while the dots up to it are accented.
        QTest::addColumn<int>("stage");
        QTest::addColumn<QLineF>("accent");
        QTest::addColumn<QLineF>("grey");
        QTest::addColumn<QList<qreal>>("radii");
        QTest::addColumn<QList<bool>>("accentDots");
        // w = 300, h = 50: track at y 22.5, dots at y 22, middle at 160, last at 266.5.
        QTest::addRow("formed") << 1 << QLineF(30, 22.5, 65, 22.5) << QLineF(65, 22.5, 270, 22.5)
                                << QList<qreal>{8.5, 6.5, 6.5} << QList<bool>{true, false, false};
        QTest::addRow("paid") << 2 << QLineF(30, 22.5, 160, 22.5) << QLineF(160, 22.5, 270, 22.5)
                              << QList<qreal>{6.5, 8.5, 6.5} << QList<bool>{true, true, false};
        // At the last stage the accent reaches 270 and there is no grey line at all.
        QTest::addRow("shipped") << 3 << QLineF(30, 22.5, 270, 22.5) << QLineF()
                                 << QList<qreal>{6.5, 6.5, 8.5} << QList<bool>{true, true, true};
    }
    void statusLine()
    {
        QFETCH(int, stage);
        QFETCH(QLineF, accent);
        QFETCH(QLineF, grey);
        QFETCH(QList<qreal>, radii);
        QFETCH(QList<bool>, accentDots);
        const auto g = StatusLinePainter::geometry(stage, 300, 50);
        QCOMPARE(g.accent, accent);
        // grey is optional; value_or turns its absence into a null QLineF, matching the shipped
        // row.
        QCOMPARE(g.grey.value_or(QLineF()), grey);
        QCOMPARE(g.dots.size(), 3);
        // Dot centres are the same for every stage at these sizes; only radius and accent change.
        const qreal xs[] = {56.5, 160, 266.5};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(g.dots.at(i).centre, QPointF(xs[i], 22));
            QCOMPARE(g.dots.at(i).radius, radii.at(i));
            QCOMPARE(g.dots.at(i).accent, accentDots.at(i));
        }
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication; the moc include is needed because
// this Q_OBJECT class is defined in the .cpp itself.
QTEST_GUILESS_MAIN(TestInvoiceStates)
#include "test_invoice_states.moc"
