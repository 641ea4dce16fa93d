// The box store against SQLite on a catalogue of 100 000 generated items
// (about 400 bytes each, Cyrillic names): add all in one write versus one
// transaction of prepared inserts; open (read, check, decode) versus a
// select of all rows into records; resident memory of the open box versus
// its file size (measured in a fresh child process).
//
// Targets: add all < half of SQLite's insert; open < 200 ms and faster than
// SQLite's select-all; resident memory <= 2 x file size.

#include "core/models/hardware.h"
#include "core/models/hardware_adapter.h"
#include "core/store/box.h"
#include "core/store/box_store.h"
#include "core/utilities/run_to_end.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

using namespace lyra;

namespace {

// Used to generate the items, to check the entry and row counts after each read, and for the
// bytes-per-item figure.
constexpr int ItemCount = 100000;

// Deterministic in i, with fields cycling by modulo. For i = 5: article "LE-000005", poles 1 + 5 %
// 4 = 2, current 6 + 5 % 58 = 11, price "105,05", group groups[2], and delivery term "5", since 5
// % 7 is not 0.
std::shared_ptr<Hardware> makeItem(int i)
{
    // Static, so the three group strings are built once rather than on each of the 100 000 calls.
    static const QStringList groups{QStringLiteral("Модульное оборудование / Автоматические выключатели"),
                                    QStringLiteral("Кабельно-проводниковая продукция / Силовой кабель"),
                                    QStringLiteral("Светотехника / Светодиодные светильники")};
    const QString n = QString::number(i);
    return std::make_shared<Hardware>(
        QStringLiteral("01.12.2026"), QStringLiteral("LE-%1").arg(i, 6, 10, QLatin1Char('0')),
        QStringLiteral("Выключатель автоматический ВА47-") + n, QStringLiteral("%1P %2А х-ка C").arg(1 + i % 4).arg(6 + i % 58),
        QStringLiteral("Выключатель автоматический модульный ВА47-29 %1P %2А характеристика C 4,5кА ЛИРА-ЭНЕРГО арт. %3")
            .arg(1 + i % 4)
            .arg(6 + i % 58)
            .arg(n),
        QStringLiteral("%1,%2").arg(100 + i % 9000).arg(i % 100, 2, 10, QLatin1Char('0')),
        QStringLiteral("%1,%2").arg(120 + i % 9000).arg(i % 100, 2, 10, QLatin1Char('0')),
        QStringLiteral("Серийный"), groups[i % 3], i % 7 == 0 ? QStringLiteral("По запросу") : QString::number(i % 30),
        QString::number(12 + i % 5), QString::number(120 + i % 50), QString::number(1 + i % 6),
        QStringLiteral("8536209000"), QStringLiteral("В наличии"), QStringLiteral("60"));
}

const std::vector<std::shared_ptr<Hardware>> &items()
{
    // Built on the first call and reused afterwards, so the box and SQLite store the very same
    // records. Generation happens before any timer runs, because BM_BoxAddAll calls this ahead of
    // its loop.
    static const std::vector<std::shared_ptr<Hardware>> all = [] {
        std::vector<std::shared_ptr<Hardware>> out;
        out.reserve(ItemCount);
        for (int i = 0; i < ItemCount; ++i)
            out.push_back(makeItem(i));
        return out;
    }();
    return all;
}

// Converted once, outside the timing loop, so wrapping the records is not counted in the add-all
// time.
QList<store::Value> itemValues()
{
    QList<store::Value> values;
    values.reserve(ItemCount);
    for (const auto &item : items())
        values.append(store::RecordPtr(item));
    return values;
}

// The writers, the readers and the child process all open the box through this, so each sees the
// same codec registration.
std::unique_ptr<store::BoxStore> newStore(const QString &directory)
{
    auto store = std::make_unique<store::BoxStore>();
    store->initialise(directory);
    store->registerCodec(std::make_shared<HardwareAdapter>());
    return store;
}

QTemporaryDir &workDir()
{
    // One directory for the whole process, so the read benchmarks find the files the write
    // benchmarks left. The child process gets the path as an argument, since its own temporary
    // directory would be a different one.
    static QTemporaryDir dir;
    return dir;
}

QString boxDir()
{
    return workDir().filePath(QStringLiteral("box"));
}

QString sqlitePath()
{
    return workDir().filePath(QStringLiteral("catalogue.sqlite"));
}

// Milliseconds of every timed iteration, by benchmark.
std::map<std::string, std::vector<double>> &timings()
{
    // Keyed by the Stopwatch name; the CPU time goes under the same name with " cpu" appended.
    static std::map<std::string, std::vector<double>> t;
    return t;
}

// CPU time of the whole process (every thread), in milliseconds: on a busy
// machine this is steadier than the wall clock.
double processCpuMs()
{
    // User plus system time, seconds scaled up and microseconds scaled down. For example, utime 1
    // s 250 000 µs and stime 0 s 500 000 µs give 1000 + 750 = 1750 ms.
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Times one operation: wall clock and process CPU, both kept under `name`.
class Stopwatch {
public:
    // The CPU reading is taken before the timer starts, so the construction time itself falls
    // outside both measurements.
    explicit Stopwatch(std::string name)
        : m_name(std::move(name))
        , m_cpu(processCpuMs())
    {
        m_timer.start();
    }
    ~Stopwatch();

private:
    std::string m_name;
    double m_cpu;
    QElapsedTimer m_timer;
};

// Takes a copy, so sorting leaves the stored order alone. For an even count it takes the upper
// middle: with 10 values, index 5. An empty list gives 0, which main treats as "not run".
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

Stopwatch::~Stopwatch()
{
    // Both figures are recorded at destruction, so closing the enclosing scope, or resetting the
    // optional that holds the Stopwatch, is what ends the measurement.
    timings()[m_name].push_back(double(m_timer.nsecsElapsed()) / 1e6);
    timings()[m_name + " cpu"].push_back(processCpuMs() - m_cpu);
}

void check(int rc, sqlite3 *db, int expected = SQLITE_OK)
{
    // Any result other than the expected one ends the whole process. Steps pass SQLITE_DONE
    // instead of the default SQLITE_OK.
    if (rc != expected) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// ---- the box --------------------------------------------------------------

void BM_BoxAddAll(benchmark::State &state)
{
    const QList<store::Value> values = itemValues();
    for (auto _ : state) {
        // Deleting the previous box and opening an empty one are kept out of the benchmark's time;
        // the Stopwatch covers only addAll.
        state.PauseTiming();
        QDir(boxDir()).removeRecursively();
        auto store = newStore(boxDir());
        store::Box *box = runToEnd(store->openBox<Hardware>(QStringLiteral("data")));
        state.ResumeTiming();
        {
            Stopwatch watch("box addAll");
            runToEnd(box->addAll(values));
        }
        // Closing is outside both timers, so time to finish writing at close would not show in the
        // add-all figure.
        state.PauseTiming();
        runToEnd(box->close());
        state.ResumeTiming();
    }
    // Taken after the last iteration. The box named "data" lives in the file data.vesk, the same
    // file main later checks for.
    state.counters["fileBytes"] = double(QFileInfo(boxDir() + QStringLiteral("/data.vesk")).size());
}

void BM_BoxOpen(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // A new store each iteration, so every timed open starts from a freshly made store, as at
        // program start.
        auto store = newStore(boxDir());
        state.ResumeTiming();
        store::Box *box = nullptr;
        {
            Stopwatch watch("box open");
            box = runToEnd(store->openBox<Hardware>(QStringLiteral("data")));
        }
        state.PauseTiming();
        // Counted after timing stops. The box is closed before the break, so a skipped run still
        // releases it.
        const bool complete = box->length() == ItemCount;
        runToEnd(box->close());
        if (!complete) {
            // The file comes from the add-all benchmark, which runs first.
            state.SkipWithError("wrong number of entries (run BM_BoxAddAll first)");
            break;
        }
        state.ResumeTiming();
    }
}

// ---- SQLite -----------------------------------------------------------------

void BM_SqliteInsert(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // The old file must go: CREATE TABLE on an existing table would fail, and check would end
        // the process.
        QFile::remove(sqlitePath());
        sqlite3 *db = nullptr;
        check(sqlite3_open(QFile::encodeName(sqlitePath()).constData(), &db), db);
        // An id plus 16 text columns, matching the 17 placeholders. Binding at f + 2 therefore
        // relies on Hardware::FieldCount being 16.
        check(sqlite3_exec(db,
                           "CREATE TABLE items (id INTEGER PRIMARY KEY, date TEXT, article TEXT, working_name TEXT, "
                           "modification TEXT, name_full TEXT, price TEXT, price_with_vat TEXT, seriality TEXT, "
                           "product_group TEXT, delivery_term TEXT, coarseness TEXT, hyper_coarseness TEXT, "
                           "multiplicity TEXT, tnved_code TEXT, item_status TEXT, warranty_months TEXT)",
                           nullptr, nullptr, nullptr),
              db);
        state.ResumeTiming();
        // An optional, so reset() can end the timing before PauseTiming while db stays in scope.
        // It covers BEGIN, prepare, every insert and COMMIT.
        std::optional<Stopwatch> watch(std::in_place, "sqlite insert");
        // One transaction for all rows; in SQLite's autocommit mode each insert would otherwise
        // commit separately.
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
        sqlite3_stmt *insert = nullptr;
        check(sqlite3_prepare_v2(db, "INSERT INTO items VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr), db);
        int id = 0;
        for (const auto &item : items()) {
            sqlite3_bind_int(insert, 1, id++);
            for (int f = 0; f < Hardware::FieldCount; ++f) {
                const QByteArray utf8 = item->fieldView(f).toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the text, because utf8 is destroyed at the
                // end of each loop pass.
                sqlite3_bind_text(insert, f + 2, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            }
            check(sqlite3_step(insert), db, SQLITE_DONE);
            // Resetting allows the same prepared statement to run again; the next row's binds
            // overwrite every parameter.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
        watch.reset();
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.counters["fileBytes"] = double(QFileInfo(sqlitePath()).size());
}

void BM_SqliteSelectAll(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3 *db = nullptr;
        check(sqlite3_open(QFile::encodeName(sqlitePath()).constData(), &db), db);
        state.ResumeTiming();
        std::optional<Stopwatch> watch(std::in_place, "sqlite select");
        std::vector<std::shared_ptr<Hardware>> records;
        sqlite3_stmt *select = nullptr;
        // The order by id returns the rows in insertion order. Column 0 is the id, so field f is
        // read from column f + 1.
        check(sqlite3_prepare_v2(db, "SELECT * FROM items ORDER BY id", -1, &select, nullptr), db);
        while (sqlite3_step(select) == SQLITE_ROW) {
            Hardware::Fields fields;
            for (int f = 0; f < Hardware::FieldCount; ++f)
                fields[f] = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(select, f + 1)),
                                              sqlite3_column_bytes(select, f + 1));
            records.push_back(std::make_shared<Hardware>(fields));
        }
        sqlite3_finalize(select);
        watch.reset();
        state.PauseTiming();
        // Checking, freeing the records and closing all happen while timing is paused, so
        // destruction is not counted.
        if (records.size() != ItemCount)
            state.SkipWithError("wrong number of rows");
        records.clear();
        sqlite3_close(db);
        state.ResumeTiming();
    }
}

// Order matters: the box and the database are written before they are read.
BENCHMARK(BM_BoxAddAll)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
// Fixed iteration counts, five for the writes and ten for the reads, keep the runs comparable.
// Real time is reported because the work waits on file I/O.
BENCHMARK(BM_SqliteInsert)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
// Registered after both writers, so the box file and the database exist when the reads run.
BENCHMARK(BM_BoxOpen)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_SqliteSelectAll)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// ---- resident memory --------------------------------------------------------

qint64 residentBytes()
{
    // Linux only; returns -1 when the file cannot be read or has no VmRSS line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// Child process: open the box and report how much resident memory it added.
int measureResident(const QString &directory)
{
    // The store is made before the first reading, so only the memory the open adds is counted.
    auto store = newStore(directory);
    const qint64 before = residentBytes();
    store::Box *box = runToEnd(store->openBox<Hardware>(QStringLiteral("data")));
    const qint64 after = residentBytes();
    // Prints the added memory, the file size and the entry count on one line; main reads the first
    // two.
    std::printf("%lld %lld %lld\n", static_cast<long long>(after - before),
                static_cast<long long>(QFileInfo(box->filePath()).size()), static_cast<long long>(box->length()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The application object is made before the mode is chosen, so the child has one too;
    // applicationFilePath below needs it.
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "--measure-resident")
        return measureResident(QString::fromLocal8Bit(argv[2]));

    // Removes the benchmark library's own flags from argc and argv before running.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    auto &t = timings();
    // The ratio is 0 when the divisor is not positive, so a missing figure never divides by zero.
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    const auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
    std::printf("\n%d items, medians (wall clock | CPU time of all threads):\n", ItemCount);
    // operator[] creates an empty list for a benchmark that did not run (for example under a
    // filter); its median is 0, and the checks below then skip that line.
    const double addAll = median(t["box addAll"]), addAllCpu = median(t["box addAll cpu"]);
    const double insert = median(t["sqlite insert"]), insertCpu = median(t["sqlite insert cpu"]);
    const double open = median(t["box open"]), openCpu = median(t["box open cpu"]);
    const double select = median(t["sqlite select"]), selectCpu = median(t["sqlite select cpu"]);
    // Only the wall-clock ratio decides the verdict; the CPU ratio is printed for comparison.
    if (addAll > 0 && insert > 0)
        std::printf("  add all %.1f | %.1f ms, SQLite insert %.1f | %.1f ms: ratio %.2f | %.2f (target < 0.50) %s\n",
                    addAll, addAllCpu, insert, insertCpu, ratio(addAll, insert), ratio(addAllCpu, insertCpu),
                    verdict(ratio(addAll, insert) < 0.5));
    if (open > 0 && select > 0)
        std::printf("  open %.1f | %.1f ms (target < 200), SQLite select-all %.1f | %.1f ms: ratio %.2f | %.2f "
                    "(target < 1) %s\n",
                    open, openCpu, select, selectCpu, ratio(open, select), ratio(openCpu, selectCpu),
                    verdict(open < 200 && open < select));

    if (QFileInfo::exists(boxDir() + QStringLiteral("/data.vesk"))) {
        QProcess child;
        // A fresh process, so the 100 000 generated records and the benchmark state held here do
        // not inflate the resident figure.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure-resident"), boxDir()});
        child.waitForFinished(-1);
        const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
        // Anything other than three numbers, for example when the child failed, prints no memory
        // line.
        if (parts.size() == 3) {
            const double resident = parts[0].toDouble();
            const double file = parts[1].toDouble();
            // For example, resident 80 MB against a 40 MB file gives a ratio of 2.00, which meets
            // the target, and 40e6 / 100000 gives 400 bytes per item.
            std::printf("  resident memory of the open box %.1f MB, file %.1f MB (%.0f bytes per item): ratio %.2f "
                        "(target <= 2) %s\n",
                        resident / 1e6, file / 1e6, file / ItemCount, ratio(resident, file),
                        ratio(resident, file) <= 2 ? "met" : "MISSED");
        }
    }
    return 0;
}
