// The catalogue screen of the running app (phone layout, real QML) over a
// stored catalogue of 100 000 items: the time from opening the screen to the
// stored list on screen, and the frame times while the list scrolls, both in
// small steps and by jumps across the whole list. A frame is timed from the
// scroll position change to the window's frame swap.

#include "app_harness.h"
#include "stored_catalogue.h"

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
    bench::fillStoredCatalogue(harness.plannedDocumentsDir(), kItems);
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
