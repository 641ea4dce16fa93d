#include "core/models/data_base_model.h"

#include "core/models/hardware_adapter.h"
#include "core/utilities/debug_log.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoroFuture>

#include <algorithm>
#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <exception>
#include <optional>
#include <variant>
#include <vector>

namespace lyra {

namespace {

// Lower-cased full names of the catalogue, made once per box revision rather
// than once per query: all names in one string, each record's end offset
// beside it. Immutable once made, so it can be built off the UI thread.
struct SearchIndex {
    QString lowered;
    std::vector<qsizetype> ends;
    std::vector<std::shared_ptr<Hardware>> records;
};

// Lower-case forms of the Latin and Cyrillic letters by table, taken from
// QChar itself: for these the full mapping is the simple one, one unit for
// one unit, except U+0130, whose lower case is two units. Everything else
// (U+FFFF in the table) goes through QString::toLower.
constexpr char16_t NotInTable = 0xFFFF;

const std::array<char16_t, 0x500> &lowerTable()
{
    static const std::array<char16_t, 0x500> table = [] {
        std::array<char16_t, 0x500> t;
        for (char16_t c = 0; c < t.size(); ++c) {
            const bool covered = (c < 0x250 && c != 0x130) || c >= 0x400;
            t[c] = covered ? QChar::toLower(c) : NotInTable;
        }
        return t;
    }();
    return table;
}

void appendLowered(QString &out, QStringView name)
{
    const std::array<char16_t, 0x500> &table = lowerTable();
    const qsizetype start = out.size();
    out.resize(start + name.size());
    char16_t *o = reinterpret_cast<char16_t *>(out.data()) + start;
    for (const QChar c : name) {
        const char16_t lower = c.unicode() < table.size() ? table[c.unicode()] : NotInTable;
        if (lower == NotInTable) {
            out.resize(start);
            out += name.toString().toLower();
            return;
        }
        *o++ = lower;
    }
}

std::shared_ptr<const SearchIndex> buildIndex(const QList<std::shared_ptr<Hardware>> &records)
{
    auto index = std::make_shared<SearchIndex>();
    index->records.reserve(size_t(records.size()));
    index->ends.reserve(size_t(records.size()));
    qsizetype total = 0;
    for (const auto &record : records)
        total += record ? record->fieldView(4).size() : 0;
    index->lowered.reserve(total + total / 8);
    for (const auto &record : records) {
        if (!record)
            continue;
        // Full case mapping may change the length, so each name is lowered
        // on its own.
        appendLowered(index->lowered, record->fieldView(4));
        index->ends.push_back(index->lowered.size());
        index->records.push_back(record);
    }
    return index;
}

// Next occurrence of needle (not empty) in hay at or after from, or -1.
qsizetype findFrom(QStringView hay, QStringView needle, qsizetype from)
{
    const qsizetype n = needle.size();
    if (n == 1)
        return hay.indexOf(needle.front(), from);
    const char16_t *h = hay.utf16();
    const char16_t *nd = needle.utf16();
    const qsizetype last = hay.size() - n; // the last possible start
    qsizetype i = from;
#if defined(__SSE2__)
    // Eight starts at a time: the first and the last character of the
    // needle must both match before the rest is compared.
    const __m128i first = _mm_set1_epi16(short(nd[0]));
    const __m128i lastChar = _mm_set1_epi16(short(nd[n - 1]));
    for (; i + 8 <= last + 1; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i + n - 1));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, first), _mm_cmpeq_epi16(b, lastChar))));
        while (mask) {
            const int bit = __builtin_ctz(mask);
            const qsizetype at = i + bit / 2;
            if (std::memcmp(h + at + 1, nd + 1, size_t(n - 2) * sizeof(char16_t)) == 0)
                return at;
            mask &= ~(3u << bit);
        }
    }
#endif
    for (; i <= last; ++i) {
        if (h[i] == nd[0] && std::memcmp(h + i + 1, nd + 1, size_t(n - 1) * sizeof(char16_t)) == 0)
            return i;
    }
    return -1;
}

// Runs pure work on the thread pool; its exception comes back to the awaiting
// coroutine as itself rather than as QUnhandledException. The outcome travels
// behind a pointer: awaiting a future copies its result, and a parsed price
// list is tens of megabytes.
template<class T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};

template<class T>
using OutcomePtr = std::shared_ptr<Outcome<T>>;

// (Not a coroutine itself: g++ 12 mishandles lambdas passed as coroutine
// parameters.)
template<class T, class Fn>
QFuture<OutcomePtr<T>> onPool(Fn fn)
{
    return QtConcurrent::run([fn = std::move(fn)]() {
        auto result = std::make_shared<Outcome<T>>();
        try {
            result->value.emplace(fn());
        } catch (...) {
            result->error = std::current_exception();
        }
        return result;
    });
}

template<class T>
T take(const OutcomePtr<T> &outcome)
{
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    return std::move(*outcome->value);
}

using IndexOutcome = OutcomePtr<std::shared_ptr<const SearchIndex>>;

// The index of one revision of the box: built once, on the pool, and kept
// until the box changes. Used on the UI thread only.
struct CachedIndex {
    QPointer<store::Box> box;
    quint64 revision = 0;
    QFuture<IndexOutcome> building;
};

CachedIndex &cachedIndex()
{
    static CachedIndex cache;
    return cache;
}

// The index of the box as it is now: kept, being built, or started now.
QFuture<IndexOutcome> indexOf(store::Box *box)
{
    CachedIndex &cache = cachedIndex();
    if (cache.box != box || cache.revision != box->revision() || cache.building.isCanceled()) {
        // Lowering 100 000 names takes longer than a frame: off the UI thread.
        const QList<std::shared_ptr<Hardware>> records = box->records<Hardware>();
        cache = CachedIndex{QPointer<store::Box>(box), box->revision(),
                            onPool<std::shared_ptr<const SearchIndex>>([records] { return buildIndex(records); })};
    }
    return cache.building;
}

} // namespace

DataBaseModel::DataBaseModel(store::BoxStore &store)
    : m_store(&store)
{
}

QCoro::Task<store::Box *> DataBaseModel::openData(store::BoxStore *store)
{
    if (!store->isCodecRegistered(HardwareAdapter::TypeId))
        store->registerCodec(std::make_shared<HardwareAdapter>());
    const QString name = QString::fromLatin1(boxName);
    QCoro::Task<store::Box *> opening = store->openBox<Hardware>(name);
    co_return co_await opening;
}

QCoro::Task<QList<std::shared_ptr<Hardware>>> DataBaseModel::containsItems(QString query) const
{
    return containsItemsIn(m_store, std::move(query));
}

QCoro::Task<QList<std::shared_ptr<Hardware>>> DataBaseModel::containsItemsIn(store::BoxStore *store, QString query)
{
    store::Box *box = co_await openData(store);
    // Started even when this search does not need it, so that it is ready
    // for the next one.
    QFuture<IndexOutcome> building = indexOf(box);

    QList<std::shared_ptr<Hardware>> found;
    const QString needle = query.toLower();
    if (needle.isEmpty()) {
        // Every item matches: the list is shown without waiting for the index.
        const QList<std::shared_ptr<Hardware>> all = box->records<Hardware>();
        found.reserve(all.size());
        for (const auto &record : all) {
            if (record)
                found.append(record);
        }
    } else {
        const IndexOutcome outcome = co_await building;
        if (outcome->error) {
            cachedIndex() = CachedIndex{}; // the next search tries again
            std::rethrow_exception(outcome->error);
        }
        const std::shared_ptr<const SearchIndex> index = *outcome->value;
        const QStringView hay(index->lowered);
        size_t record = 0;
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = findFrom(hay, needle, from);
            if (at < 0)
                break;
            while (index->ends[record] <= at)
                ++record;
            if (at + needle.size() <= index->ends[record]) {
                found.append(index->records[record]);
                from = index->ends[record];
            } else {
                from = at + 1; // the match runs into the next name
            }
        }
    }
    debugLine(QStringLiteral("Search text: ") + query);
    debugLine(QStringLiteral("Searched items length: ") + QString::number(found.size()));
    co_return found;
}

CsvReader::Utf8Rows DataBaseModel::parsePriceList(const QByteArray &bytes)
{
    return CsvReader::readUtf8(bytes);
}

QList<store::Value> DataBaseModel::buildRecords(const CsvReader::Utf8Rows &rows)
{
    // Every row is checked first, so the first short row is the one reported.
    for (qsizetype r = 1; r < rows.rowCount(); ++r) {
        if (rows.cellCount(r) < Hardware::FieldCount) {
            throw CatalogueError(QStringLiteral("price-list row %1 has %2 cells, %3 are needed")
                                     .arg(r + 1)
                                     .arg(rows.cellCount(r))
                                     .arg(Hardware::FieldCount)
                                     .toStdString());
        }
    }
    const qsizetype count = rows.rowCount() > 0 ? rows.rowCount() - 1 : 0;
    QList<store::Value> records(count);
    store::Value *const out = records.data();
    auto build = [&rows, out](qsizetype from, qsizetype to) {
        // A row's sixteen cells are decoded side by side into one buffer,
        // then copied once into the record's own text.
        std::vector<char16_t> buffer;
        std::array<qsizetype, Hardware::FieldCount> starts;
        std::array<qsizetype, Hardware::FieldCount> lengths;
        for (qsizetype i = from; i < to; ++i) {
            const qsizetype row = i + 1;
            qsizetype room = CsvReader::Utf8Rows::DecodeSlack;
            for (int c = 0; c < Hardware::FieldCount; ++c)
                room += rows.cellBytes(row, c);
            if (size_t(room) > buffer.size())
                buffer.resize(std::max(size_t(room), 2 * buffer.size()));
            qsizetype at = 0;
            for (int c = 0; c < Hardware::FieldCount; ++c) {
                starts[size_t(c)] = at;
                lengths[size_t(c)] = rows.decodeCell(row, c, buffer.data() + at);
                at += lengths[size_t(c)];
            }
            out[i] = store::RecordPtr(std::make_shared<Hardware>(Hardware::Texts::fromUtf16(buffer.data(), starts, lengths)));
        }
    };
    // A whole price list is built in slices on the pool (each slice writes
    // its own elements); a small one is not worth the hand-over.
    constexpr qsizetype sliceSize = 8192;
    if (count < 2 * sliceSize) {
        build(0, count);
        return records;
    }
    std::vector<qsizetype> slices;
    for (qsizetype from = 0; from < count; from += sliceSize)
        slices.push_back(from);
    QtConcurrent::blockingMap(slices, [&](qsizetype from) { build(from, std::min(count, from + sliceSize)); });
    return records;
}

QCoro::Task<QString> DataBaseModel::downloadDatabase(NetworkData getNetworkData) const
{
    return downloadDatabaseIn(m_store, std::move(getNetworkData));
}

QCoro::Task<QString> DataBaseModel::downloadDatabaseIn(store::BoxStore *store, NetworkData getNetworkData)
{
    store::Box *box = co_await openData(store);
    debugLine(QStringLiteral("⬇️Загрузка файла из сети"));

    QByteArray bytes = co_await getNetworkData();
    QFuture<OutcomePtr<CsvReader::Utf8Rows>> parsing =
        onPool<CsvReader::Utf8Rows>([bytes] { return parsePriceList(bytes); });
    // Shared with the next pool task, never copied.
    auto rows = std::make_shared<const CsvReader::Utf8Rows>(take(co_await parsing));
    debugLine(QStringLiteral("✅Загрузка завершена"));
    debugLine(QStringLiteral("➕Добавление в БД..."));

    QFuture<OutcomePtr<QList<store::Value>>> building =
        onPool<QList<store::Value>>([rows] { return buildRecords(*rows); });
    QList<store::Value> records = take(co_await building);
    // The price list and its cells are done with: let them go before the
    // box work, which needs memory of its own.
    rows.reset();
    bytes.clear();
    qCDebug(lcCatalog) << "replacing the catalogue with" << records.size() << "items";

    // Only now, with every record built, is the box touched.
    co_await box->clear();
    co_await box->compact();
    QCoro::Task<QList<quint32>> adding = box->addAll(std::move(records));
    co_await adding;
    debugLine(QStringLiteral("✅Добавление в БД завершено."));
    debugLine(QStringLiteral("Количество позиций в БД: ") + QString::number(box->length()));

    if (box->length() == 0)
        throw CatalogueError("the price list holds no items");
    const store::Value first = box->valueAt(0);
    const auto *record = std::get_if<store::RecordPtr>(&first);
    const QString text = (record && *record) ? (*record)->toString() : QString();
    debugLine(text);
    co_return text;
}

} // namespace lyra
