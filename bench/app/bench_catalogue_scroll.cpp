// The catalogue screen of the running app (phone layout, real QML) over a
// stored catalogue of 100 000 items: the time from opening the screen to the
// stored list on screen, and the frame times while the list scrolls, both in
// small steps and by jumps across the whole list. A frame is timed from the
// scroll position change to the window's frame swap.

#include "core/models/hardware.h"
#include "core/models/hardware_adapter.h"
#include "core/store/box_store.h"

#include "app_harness.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace lyra;

namespace {

constexpr int kItems = 100000;

void fillCatalogue(const QString &documents)
{
    QDir().mkpath(documents);
    store::BoxStore boxes;
    boxes.initialise(documents);
    boxes.registerCodec(std::make_shared<HardwareAdapter>());
    store::Box *data = runTask(boxes.openBox<Hardware>(QStringLiteral("data")));
    QList<store::Value> values;
    values.reserve(kItems);
    for (int i = 0; i < kItems; ++i) {
        Hardware::Fields f;
        // The local cloud's price list carries this date, so the screen's
        // refresh check keeps the stored catalogue.
        f[0] = QStringLiteral("01.12.2026");
        f[1] = QStringLiteral("ART-%1").arg(i);
        f[2] = QStringLiteral("Насос %1").arg(i % 977);
        f[3] = QStringLiteral("мод. %1").arg(i % 13);
        f[4] = QStringLiteral("Насос центробежный ЦН-%1 исполнение %2 Ду%3, корпус чугунный, торцевое уплотнение")
                   .arg(i).arg(i % 7).arg(25 + i % 50);
        f[5] = QStringLiteral("%1,00").arg(1000 + i % 5000);
        f[6] = QStringLiteral("%1,00").arg(1200 + i % 6000);
        for (int k = 7; k < 16; ++k)
            f[k] = QStringLiteral("значение %1").arg(k);
        values.append(store::RecordPtr(std::make_shared<Hardware>(f)));
    }
    runTask(data->addAll(values));
    runTask(data->close());
}

// Milliseconds from the change to the frame that shows it; -1 when no frame
// came within a second.
double timedFrame(QQuickWindow *window, const std::function<void()> &change)
{
    QEventLoop loop;
    QElapsedTimer clock;
    const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit,
                                             Qt::QueuedConnection);
    QTimer::singleShot(1000, &loop, [&loop] { loop.exit(1); });
    clock.start();
    change();
    window->update();
    const int timedOut = loop.exec();
    QObject::disconnect(connection);
    return timedOut ? -1.0 : double(clock.nsecsElapsed()) / 1e6;
}

struct Figures {
    double median = 0, p95 = 0, max = 0;
    int missed = 0;
};

Figures summarise(std::vector<double> times)
{
    Figures f;
    std::vector<double> drawn;
    for (double t : times) {
        if (t < 0)
            ++f.missed;
        else
            drawn.push_back(t);
    }
    if (drawn.empty())
        return f;
    std::sort(drawn.begin(), drawn.end());
    f.median = drawn[drawn.size() / 2];
    f.p95 = drawn[std::min(drawn.size() - 1, drawn.size() * 95 / 100)];
    f.max = drawn.back();
    return f;
}

void print(const char *what, const Figures &f)
{
    std::printf("  %-34s median %6.2f ms   p95 %6.2f ms   max %6.2f ms%s\n", what, f.median, f.p95, f.max,
                f.missed ? qPrintable(QStringLiteral("   (%1 without a frame)").arg(f.missed)) : "");
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_LOGGING_RULES", "lyra.debug=false\nlyra.catalogue.debug=false");
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    testing::AppHarness harness;
    fillCatalogue(harness.plannedDocumentsDir());
    if (!harness.start(QStringLiteral("mobile"))) {
        std::fprintf(stderr, "cannot start the app: %s\n", qPrintable(harness.error()));
        return 1;
    }
    QQuickWindow *window = harness.window();
    window->resize(412, 860);

    // Open the catalogue from the drawer and wait for the whole stored list.
    harness.clickOn(QStringLiteral("menuWidget"));
    QTest::qWait(600); // the drawer slides open
    QElapsedTimer opened;
    opened.start();
    harness.clickOn(QStringLiteral("menuItem_Оборудование"));
    QQuickItem *list = nullptr;
    (void)QTest::qWaitFor([&] { return harness.ui().find(QStringLiteral("itemList")) != nullptr; }, 10000);
    const double createdMs = double(opened.nsecsElapsed()) / 1e6;
    (void)QTest::qWaitFor([&] {
        list = harness.ui().find(QStringLiteral("itemList"));
        return list && list->isVisible() && list->property("count").toInt() == kItems;
    }, 10000);
    const double listMs = double(opened.nsecsElapsed()) / 1e6;
    if (!list || list->property("count").toInt() != kItems) {
        std::fprintf(stderr, "the catalogue screen did not show %d items (%s)\n", kItems,
                     list ? qPrintable(QStringLiteral("it shows %1").arg(list->property("count").toInt()))
                          : "no list");
        return 1;
    }
    QTest::qWait(500);

    const qreal contentHeight = list->property("contentHeight").toReal();
    const qreal viewHeight = list->height();
    const qreal bottom = std::max<qreal>(0, contentHeight - viewHeight);
    auto scrollTo = [list](qreal y) { return [list, y] { list->setProperty("contentY", y); }; };

    // A finger's scroll: 400 steps of 24 px.
    std::vector<double> smooth;
    for (int i = 1; i <= 400; ++i)
        smooth.push_back(timedFrame(window, scrollTo(i * 24.0)));

    // The scroll bar dragged: jumps to random places anywhere in the list.
    QRandomGenerator random(17);
    std::vector<double> jumps;
    for (int i = 0; i < 300; ++i)
        jumps.push_back(timedFrame(window, scrollTo(random.bounded(1.0) * bottom)));

    // The very end of the list, then a smooth scroll there.
    std::vector<double> end;
    end.push_back(timedFrame(window, scrollTo(bottom)));
    for (int i = 1; i <= 100; ++i)
        end.push_back(timedFrame(window, scrollTo(bottom - i * 24.0)));
    const QList<QQuickItem *> rows = harness.ui().findAll(QStringLiteral("itemRow"), list);
    int lastIndex = -1;
    for (QQuickItem *row : rows) {
        if (row->isVisible())
            lastIndex = std::max(lastIndex, row->property("index").toInt());
    }

    std::printf("catalogue screen, %d stored items (%s platform)\n", kItems,
                qPrintable(QGuiApplication::platformName()));
    std::printf("  %-34s %8.1f ms   (target < 300 ms; the screen was made after %.1f ms)\n",
                "opened to the stored list", listMs, createdMs);
    const Figures smoothFigures = summarise(smooth), jumpFigures = summarise(jumps), endFigures = summarise(end);
    print("scrolling, 400 steps of 24 px", smoothFigures);
    print("jumps anywhere, 300", jumpFigures);
    print("end of the list, 101 frames", endFigures);
    std::printf("  last row shown near the end: %d of %d\n", lastIndex + 1, kItems);
    const double worst = std::max({smoothFigures.max, jumpFigures.max, endFigures.max});
    const bool stalled = worst > 100 || smoothFigures.missed + jumpFigures.missed + endFigures.missed > 0;
    std::printf("  worst frame %.1f ms: %s\n", worst, stalled ? "a stall (> 100 ms or no frame)" : "no stall (<= 100 ms)");
    return 0;
}
