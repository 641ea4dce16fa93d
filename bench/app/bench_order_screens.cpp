// The catalogue screen with a 100 000-item catalogue: the stored list on
// screen after start (box opened from its file), a search after Enter, and
// the list model's work while the view scrolls.

#include "core/models/cart_item.h"
#include "core/models/cart_item_adapter.h"
#include "core/models/hardware.h"
#include "core/models/hardware_adapter.h"
#include "core/store/box_store.h"
#include "screens/hardware_list_model.h"
#include "screens/home_screen.h"

#include "coro_test.h"
#include "stored_catalogue.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <memory>

using namespace lyra;

namespace {

constexpr int kItems = 100000;

QTemporaryDir &catalogueDir()
{
    static QTemporaryDir dir;
    static bool filled = false;
    if (!filled) {
        filled = true;
        bench::fillStoredCatalogue(dir.path(), kItems);
    }
    return dir;
}

// From a fresh store (nothing in memory) to the stored list in the model.
void BM_StoredListAfterStart(benchmark::State &state)
{
    QTemporaryDir &dir = catalogueDir();
    for (auto _ : state) {
        store::BoxStore boxes;
        boxes.initialise(dir.path());
        boxes.registerCodec(std::make_shared<CartItemAdapter>());
        runTask(boxes.openBox<CartItem>(QStringLiteral("cart")));
        OrderServices services = OrderServices::forStore(&boxes);
        HomeScreenState screen(services);
        QElapsedTimer clock;
        clock.start();
        screen.start();
        while (screen.items()->rowCount() < kItems)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        runTask(boxes.box<Hardware>(QStringLiteral("data"))->close());
        runTask(boxes.box<CartItem>(QStringLiteral("cart"))->close());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StoredListAfterStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Enter in the search field: the search over the open box and the new list.
void BM_SearchAfterEnter(benchmark::State &state, const char *query)
{
    QTemporaryDir &dir = catalogueDir();
    store::BoxStore boxes;
    boxes.initialise(dir.path());
    boxes.registerCodec(std::make_shared<CartItemAdapter>());
    runTask(boxes.openBox<CartItem>(QStringLiteral("cart")));
    HomeScreenState screen(OrderServices::forStore(&boxes));
    runTask(screen.search(QString()));
    const QString text = QString::fromUtf8(query);
    for (auto _ : state) {
        runTask(screen.search(text));
        benchmark::DoNotOptimize(screen.items()->rowCount());
    }
    state.counters["rows"] = screen.items()->rowCount();
    runTask(boxes.box<Hardware>(QStringLiteral("data"))->close());
    runTask(boxes.box<CartItem>(QStringLiteral("cart"))->close());
}
BENCHMARK_CAPTURE(BM_SearchAfterEnter, few, "цн-4242")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchAfterEnter, all, "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchAfterEnter, capitals, "НАСОС ЦЕНТРОБЕЖНЫЙ")->Unit(benchmark::kMillisecond);

// What the view asks per delegate it builds while scrolling: a row's three roles.
void BM_RowData(benchmark::State &state)
{
    HardwareListModel model;
    QList<std::shared_ptr<Hardware>> items;
    for (int i = 0; i < kItems; ++i) {
        Hardware::Fields f;
        f[4] = QStringLiteral("Насос %1").arg(i);
        items.append(std::make_shared<Hardware>(f));
    }
    model.setItems(items);
    model.setCartNames(QSet<QString>{QStringLiteral("Насос 5")});
    int row = 0;
    for (auto _ : state) {
        const QModelIndex index = model.index(row);
        benchmark::DoNotOptimize(model.data(index, HardwareListModel::NameFullRole));
        benchmark::DoNotOptimize(model.data(index, HardwareListModel::SelectedRole));
        benchmark::DoNotOptimize(model.data(index, HardwareListModel::ButtonTextRole));
        row = (row + 7919) % kItems;
    }
}
BENCHMARK(BM_RowData);

// A change of the cart repaints the buttons of every row: the model's part.
void BM_CartChangeOver100k(benchmark::State &state)
{
    HardwareListModel model;
    QList<std::shared_ptr<Hardware>> items;
    const auto one = std::make_shared<Hardware>();
    for (int i = 0; i < kItems; ++i)
        items.append(one);
    model.setItems(items);
    int n = 0;
    for (auto _ : state) {
        model.setCartNames(QSet<QString>{QString::number(++n)});
    }
}
BENCHMARK(BM_CartChangeOver100k)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
