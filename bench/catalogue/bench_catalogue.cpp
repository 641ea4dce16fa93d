// The catalogue on a generated price list of 100 000 rows (about 40 MB):
// parsing and record building against Python's csv module on the same file,
// the whole refresh after the download, and the search.
#include "core/models/data_base_model.h"
#include "core/models/hardware_adapter.h"
#include "core/utilities/run_to_end.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <exception>
#include <optional>
#include <vector>

using namespace lyra;

namespace {

constexpr int kRows = 100000;

// The generated list in memory, made once in main before any benchmark runs. Every benchmark reads
// this one buffer, and g_csvPath names a file holding the same bytes for the Python run.
QByteArray g_csv;
QString g_csvPath;
// Best wall-clock and CPU times. The machine may be shared, so CPU time (of
// the thread, or of the whole process where the work spans threads) is
// printed beside the wall clock.
double g_parseSeconds = 0, g_parseCpu = 0;     // parse + build of the whole file
double g_pythonSeconds = 0, g_pythonCpu = 0;   // Python's csv.reader
double g_refreshSeconds = 0, g_refreshCpu = 0; // whole refresh after the download
double g_boxSeconds = 0, g_boxCpu = 0;         // clear, compact, addAll, one write
double g_firstSearchMs = 0;                    // first search after a refresh (names lowered)
double g_searchMedianMs = 0, g_searchCpuMedianMs = 0;

// Reads the given POSIX clock as seconds; callers take two readings and subtract them. With
// CLOCK_PROCESS_CPUTIME_ID the figure sums the CPU time of every thread of the process, with
// CLOCK_THREAD_CPUTIME_ID only the calling thread's.
double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Makes one CSV field: inner quotes are doubled and the whole is wrapped in quotes, so a value
// with commas or quotes stays a single field; for example a"b becomes "a""b".
QByteArray csvQuoted(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return "\"" + t.toUtf8() + "\"";
}

// Builds the whole price list in memory: a header of 16 columns and kRows rows, each ended by
// CRLF. The generator has a fixed seed, so every run yields the same bytes, and the buffer is
// reserved up front so appending seldom has to grow it.
QByteArray generatePriceList()
{
    QRandomGenerator random(20261216);
    const QStringList kinds{"Кабель", "Провод", "Автоматический выключатель", "Щит распределительный",
                            "Наконечник кабельный", "Светильник светодиодный", "Розетка", "Трансформатор тока",
                            "Гофротруба", "Клеммник"};
    const QStringList makers{"ВольтМастер", "Северный Ток", "ЭлектроЛира", "Энергия-Юг", "Сибкабель"};
    const QStringList groups{"Кабельная продукция", "Низковольтное оборудование", "Светотехника",
                             "Электромонтажные изделия"};
    QByteArray out;
    out.reserve(44 * 1024 * 1024);
    out += "Дата,Артикул,Наименование рабочее,Модификация,Наименование полное,Цена,Цена с НДС,"
           "Серийность товара,Группа товара,Срок поставки,Крупность,Гиперкрупность,Кратность,Код ТНВЭД,"
           "Статус товара,Гарантийный срок (месяцы)\r\n";
    for (int i = 0; i < kRows; ++i) {
        const QString kind = kinds[random.bounded(kinds.size())];
        const QString maker = makers[random.bounded(makers.size())];
        // A size such as 3х120,5 holds a comma, and the full name holds quotes of its own, so both
        // names are written through csvQuoted.
        const QString size = QStringLiteral("%1х%2,%3").arg(random.bounded(2, 6)).arg(random.bounded(1, 240)).arg(random.bounded(10));
        const QString name = QStringLiteral("%1 ВВГнг(А)-LS \"%2\" %3 ок(N)-0,66 кВ, упаковка %4 шт., бухта %5 м (%6)")
                                 .arg(kind, QStringLiteral("Премиум"), size)
                                 .arg(random.bounded(1, 100))
                                 .arg(random.bounded(10, 500))
                                 .arg(maker);
        const int kopecks = random.bounded(100, 10000000);
        const QByteArray price = QByteArray::number(kopecks / 100) + "," + QByteArray::number(kopecks % 100 + 10);
        const QByteArray priceVat = QByteArray::number(kopecks * 12 / 1000) + "," + QByteArray::number(kopecks % 90 + 10);
        out += "16.12.2026,ВМ-" + QByteArray::number(100000 + i) + ",";
        out += csvQuoted(kind + QStringLiteral(" ") + size + QStringLiteral(" рабочее наименование")) + ",";
        out += "Модификация " + QByteArray::number(random.bounded(1, 50)) + " исполнение УХЛ1,";
        out += csvQuoted(name) + ",";
        out += "\"" + price + "\",\"" + priceVat + "\",";
        // The last nine columns are a random group, a delivery term that is "По запросу" about one
        // time in four and otherwise 1 to 29, and fixed values. With the seven before them, each
        // row has 16 fields, as many as the header.
        out += QStringLiteral("Серийный,%1,%2,Нет,Нет,1,8544492000,В наличии на складе поставщика,12\r\n")
                   .arg(groups[random.bounded(groups.size())],
                        random.bounded(4) == 0 ? QStringLiteral("По запросу") : QString::number(random.bounded(1, 30)))
                   .toUtf8();
    }
    return out;
}

// Times parsing and record building of the whole buffer. It keeps the best wall-clock and CPU
// times over the iterations in the globals that main prints, while the framework's own figure is
// the mean per iteration.
void BM_ParseAndBuild(benchmark::State &state)
{
    double best = 1e9, bestCpu = 1e9;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // The records are built on the pool too: count every thread.
        const double cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const CsvReader::Utf8Rows rows = DataBaseModel::parsePriceList(g_csv);
        QList<store::Value> records = DataBaseModel::buildRecords(rows);
        benchmark::DoNotOptimize(records.data());
        bestCpu = std::min(bestCpu, cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu);
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    g_parseSeconds = best;
    g_parseCpu = bestCpu;
    state.SetBytesProcessed(int64_t(state.iterations()) * g_csv.size());
}

// Runs Python's csv.reader on the same file in a child process and takes the time Python reports
// as manual iteration time. The script prints wall seconds, CPU seconds and the row count,
// separated by spaces.
void BM_PythonCsv(benchmark::State &state)
{
    // Timed inside Python, so the interpreter's start-up does not count.
    const QString script = QStringLiteral(
        "import csv, sys, time\n"
        "t = time.perf_counter()\n"
        "c = time.process_time()\n"
        "with open(sys.argv[1], encoding='utf-8', newline='') as f:\n"
        "    rows = list(csv.reader(f))\n"
        "print(time.perf_counter() - t, time.process_time() - c, len(rows))\n");
    double best = 1e9, bestCpu = 1e9;
    for (auto _ : state) {
        QProcess python;
        python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, g_csvPath});
        // A missing python3, a run over two minutes or a non-zero exit skips the benchmark.
        // g_pythonSeconds then stays 0 and main leaves out the Python lines.
        if (!python.waitForFinished(120000) || python.exitCode() != 0) {
            state.SkipWithError("python3 failed");
            return;
        }
        const QList<QByteArray> answer = python.readAllStandardOutput().trimmed().split(' ');
        const double seconds = answer.value(0).toDouble();
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
        bestCpu = std::min(bestCpu, answer.value(1).toDouble());
    }
    g_pythonSeconds = best;
    g_pythonCpu = bestCpu;
    state.SetBytesProcessed(int64_t(state.iterations()) * g_csv.size());
}

// A temporary folder and a store over it with the Hardware codec registered. catalogue() makes one
// on first use and it lives until the program ends, so the refresh, box-replace and search
// benchmarks all work on the same store.
struct Catalogue {
    QTemporaryDir dir;
    store::BoxStore store;
    Catalogue()
    {
        store.initialise(dir.path());
        store.registerCodec(std::make_shared<HardwareAdapter>());
    }
};

Catalogue &catalogue()
{
    static Catalogue c;
    return c;
}

void BM_RefreshAfterDownload(benchmark::State &state)
{
    // The network function hands back the buffer already in memory, so the timing covers the
    // refresh work and no download.
    const DataBaseModel model(catalogue().store);
    const QByteArray csv = g_csv;
    const DataBaseModel::NetworkData network = [csv]() -> QCoro::Task<QByteArray> { co_return csv; };
    double best = 1e9, bestCpu = 1e9;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        benchmark::DoNotOptimize(runToEnd(model.downloadDatabase(network)));
        bestCpu = std::min(bestCpu, cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu);
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
    }
    g_refreshSeconds = best;
    g_refreshCpu = bestCpu;
}

// The box's share of the refresh: the records are built beforehand.
void BM_BoxReplace(benchmark::State &state)
{
    // The records are parsed and built once, outside the loop. Each iteration then clears the box,
    // compacts it and adds all records again.
    const QList<store::Value> records = DataBaseModel::buildRecords(DataBaseModel::parsePriceList(g_csv));
    store::Box *box = runToEnd(catalogue().store.openBox<Hardware>(QStringLiteral("data")));
    double best = 1e9, bestCpu = 1e9;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        runToEnd(box->clear());
        runToEnd(box->compact());
        benchmark::DoNotOptimize(runToEnd(box->addAll(records)));
        bestCpu = std::min(bestCpu, cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu);
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
    }
    g_boxSeconds = best;
    g_boxCpu = bestCpu;
}

void BM_Search(benchmark::State &state)
{
    // Searches whatever the earlier benchmarks left in the shared store. The first call is timed
    // on its own before the loop and kept apart from the loop's figures.
    const DataBaseModel model(catalogue().store);
    const QString query = QStringLiteral("КЛЕ"); // "Клеммник", about a tenth of the names
    {
        QElapsedTimer first;
        first.start();
        benchmark::DoNotOptimize(runToEnd(model.containsItems(query)));
        g_firstSearchMs = first.nsecsElapsed() / 1e6;
    }
    std::vector<double> times, cpuTimes;
    qsizetype found = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const QList<std::shared_ptr<Hardware>> result = runToEnd(model.containsItems(query));
        cpuTimes.push_back((cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu) * 1000);
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1000);
        found = result.size();
    }
    std::sort(times.begin(), times.end());
    std::sort(cpuTimes.begin(), cpuTimes.end());
    // With the 101 iterations set in main, the median is the 51st time, at index 50; the empty
    // check covers a run with no iterations.
    g_searchMedianMs = times.empty() ? 0 : times[times.size() / 2];
    g_searchCpuMedianMs = cpuTimes.empty() ? 0 : cpuTimes[cpuTimes.size() / 2];
    state.counters["found"] = double(found);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Test mode moves QStandardPaths locations to test folders, so nothing here touches the user's
    // own application data.
    QStandardPaths::setTestModeEnabled(true);
    QLoggingCategory::setFilterRules(QStringLiteral("lyra.debug=false\nlyra.*.debug=false"));

    // The list is generated before the arguments are looked at, so --write-price-list writes the
    // very bytes the benchmarks use.
    g_csv = generatePriceList();
    // --write-price-list FILE: only write the generated list (for trying the
    // program or a profiler on it).
    const QStringList args = app.arguments();
    // at > 0 skips index 0, the program name, and at + 1 < size requires a file name after the
    // flag; otherwise the benchmarks run. The exit code is 0 only when the file opened and every
    // byte was written.
    if (const qsizetype at = args.indexOf(QStringLiteral("--write-price-list")); at > 0 && at + 1 < args.size()) {
        QFile out(args[at + 1]);
        return out.open(QIODevice::WriteOnly) && out.write(g_csv) == g_csv.size() ? 0 : 1;
    }
    // The folder lives until main returns, so the file stays in place while python3 reads it.
    QTemporaryDir dir;
    g_csvPath = dir.filePath(QStringLiteral("price_dealer.csv"));
    QFile file(g_csvPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(g_csv) != g_csv.size())
        return 1;
    file.close();
    benchmark::Initialize(&argc, argv);
    std::printf("price list: %d rows, %.1f MB\n", kRows, g_csv.size() / 1e6);

    // Benchmarks run in registration order by default. The iteration counts are fixed, and 101
    // search runs give an odd count with a single middle time.
    benchmark::RegisterBenchmark("parse+build", BM_ParseAndBuild)->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::RegisterBenchmark("python csv.reader", BM_PythonCsv)
        ->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
    benchmark::RegisterBenchmark("refresh after download", BM_RefreshAfterDownload)
        ->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
    benchmark::RegisterBenchmark("box replace", BM_BoxReplace)
        ->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
    benchmark::RegisterBenchmark("search", BM_Search)->Unit(benchmark::kMillisecond)->Iterations(101)->UseManualTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // MB here are decimal, 10^6 bytes. Throughput is size over best time: for example, 40 MB in
    // 0.1 s gives 400 MB/s.
    const double mb = g_csv.size() / 1e6;
    std::printf("\n%-34s %10s %10s   target\n", "", "wall", "cpu");
    std::printf("%-34s %7.0f ms %7.0f ms   (cpu of all threads)\n", "parse + build", g_parseSeconds * 1000,
                g_parseCpu * 1000);
    std::printf("%-34s %5.0f MB/s %5.0f MB/s   >= 300 MB/s\n", "  throughput", mb / g_parseSeconds, mb / g_parseCpu);
    if (g_pythonSeconds > 0) {
        std::printf("%-34s %7.0f ms %7.0f ms\n", "python csv.reader", g_pythonSeconds * 1000, g_pythonCpu * 1000);
        // The share is our best time over Python's: 0.1 s against 0.8 s prints 12.5 %.
        std::printf("%-34s %8.1f %% %8.1f %%   < 20 %%\n", "  ours as a share of python", 100 * g_parseSeconds / g_pythonSeconds,
                    100 * g_parseCpu / g_pythonCpu);
    }
    std::printf("%-34s %7.0f ms %7.0f ms   < 400 ms (cpu of all threads)\n", "refresh after download",
                g_refreshSeconds * 1000, g_refreshCpu * 1000);
    std::printf("%-34s %7.0f ms %7.0f ms\n", "  of which clear, compact, addAll", g_boxSeconds * 1000,
                g_boxCpu * 1000);
    std::printf("%-34s %7.2f ms %7.2f ms   < 5 ms\n", "search, 3 Cyrillic letters, median", g_searchMedianMs,
                g_searchCpuMedianMs);
    std::printf("%-34s %7.1f ms\n", "first search after a refresh", g_firstSearchMs);
    return 0;
}
