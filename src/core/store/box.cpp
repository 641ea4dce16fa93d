/*
 * Keeps one box's entries in memory as a key-sorted vector and mirrors every change as frames
 * appended to its file. Each write changes memory and queues change events at once, then waits for
 * its turn. A busy flag and a queue of suspended coroutines let only one file operation (write,
 * clear, compact, close) run at a time, in call order. A write encodes its frames, appends them at
 * the write offset and records in the file index where each one landed. Frames that get replaced
 * count as deleted and can trigger compaction. When the file step fails, memory is rolled back
 * only where no later call has changed it since.
 */
#include "core/store/box.h"

#include "core/store/binary_io.h"
#include "core/store/box_files.h"
#include "core/store/box_loader.h"
#include "core/store/box_store.h"
#include "core/store/change_listener.h"
#include "core/store/file_index.h"
#include "core/store/frame_format.h"
#include "core/store/write_buffer.h"
#include "core/utilities/debug_log.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <optional>
#include <stdexcept>

namespace lyra::store {

namespace {

// Writes with this many frames are encoded and written off the UI thread.
constexpr size_t WorkerThreshold = 2048;
// Compaction is due only when more than 60 frames are dead and they exceed 15% of the live keys:
// 61 dead with 400 live gives 0.1525 and is due, while 61 dead with 500 live gives 0.122 and is
// not.
constexpr quint64 CompactionMinDeleted = 60;
constexpr double CompactionRatio = 0.15;

// Carries back each frame's length in order, or an error text; a failure travels as text so that
// no exception crosses back from a worker thread.
struct EncodedWrite {
    std::vector<quint32> lengths;
    QString error;
};

// Frames per slice when a large write is encoded in parallel.
constexpr size_t FramesPerSlice = 4096;

// Runs fn(first, last) over slices of [0, count) on the thread pool (the
// calling thread takes part) and rethrows the first failure.
template<class Fn>
void forSlices(size_t count, Fn fn)
{
    // One start per slice: 5000 frames give starts 0 and 4096, so the slices are [0, 4096) and
    // [4096, 5000).
    std::vector<size_t> starts;
    for (size_t first = 0; first < count; first += FramesPerSlice)
        starts.push_back(first);
    std::vector<QString> errors(starts.size());
    // blockingMap hands over each element by reference, so its address minus starts.data() is the
    // slice's index, and each slice fills its own error slot without locking.
    QtConcurrent::blockingMap(starts, [&](const size_t &first) {
        try {
            fn(first, std::min(count, first + FramesPerSlice));
        } catch (const std::exception &error) {
            errors[size_t(&first - starts.data())] = QString::fromUtf8(error.what());
        }
    });
    // The error rethrown belongs to the lowest-numbered failing slice, which is not necessarily
    // the one that failed first in time.
    for (const QString &error : errors) {
        if (!error.isEmpty())
            throw StoreError(error.toStdString());
    }
}

// Encodes all frames of a large write into one buffer of the exact size:
// first every frame's length, then each slice into its own part of the
// buffer, in parallel. Empty when some frame's length cannot be told
// beforehand.
template<class Frames>
std::optional<WriteBuffer> encodeInParallel(const Frames &frames, const CodecTable &codecs, std::vector<quint32> &lengths)
{
    const size_t count = frames.size();
    lengths.assign(count, 0);
    // Any slice may set this when it meets a length it cannot count; the other slices check it on
    // every step of their loops and stop early.
    std::atomic<bool> unknown = false;
    forSlices(count, [&](size_t first, size_t last) {
        for (size_t i = first; i < last && !unknown.load(std::memory_order_relaxed); ++i) {
            const auto &f = frames[i];
            const qsizetype length = frame::length(f.key, f.deletion ? nullptr : &f.value, codecs);
            // Frame lengths are kept as quint32, so anything longer also sends the batch to the
            // plain writer.
            if (length < 0 || length > qsizetype(0xFFFFFFFFu))
                unknown = true; // the plain writer handles it, or names what is wrong
            else
                lengths[i] = quint32(length);
        }
    });
    if (unknown)
        return std::nullopt;

    // Prefix sums give each frame its start: lengths 10, 20 and 5 yield offsets 0, 10, 30 and 35,
    // and a buffer of 35 bytes.
    std::vector<qsizetype> offsets(count + 1, 0);
    for (size_t i = 0; i < count; ++i)
        offsets[i + 1] = offsets[i] + lengths[i];
    WriteBuffer bytes(offsets[count]);
    forSlices(count, [&](size_t first, size_t last) {
        // Each slice writes through a fixed-region writer over exactly its own bytes, so slices
        // never overlap, and a miscount throws rather than spilling into a neighbour.
        BinaryWriter writer(bytes.data() + offsets[first], offsets[last] - offsets[first], &codecs);
        for (size_t i = first; i < last; ++i) {
            const auto &f = frames[i];
            // A frame of another length would shift every later frame away from the offset that
            // the index will record for it.
            if (frame::write(writer, f.key, f.deletion ? nullptr : &f.value) != lengths[i])
                throw StoreError("A frame came out at another length than counted.");
        }
    });
    return bytes;
}

} // namespace

// Releases the box's turn when it goes out of scope, also when the operation throws, so the queue
// of waiting operations never stalls.
class Box::TurnGuard {
public:
    explicit TurnGuard(Box *box)
        : m_box(box)
    {
    }
    ~TurnGuard() { m_box->releaseTurn(); }
    TurnGuard(const TurnGuard &) = delete;
    TurnGuard &operator=(const TurnGuard &) = delete;

private:
    Box *m_box;
};

// Takes the turn without suspending when no operation holds it; otherwise the coroutine suspends
// and joins the queue.
bool Box::TurnAwaiter::await_ready() const noexcept
{
    if (box->m_busy)
        return false;
    box->m_busy = true;
    return true;
}

void Box::TurnAwaiter::await_suspend(std::coroutine_handle<> waiting)
{
    // Waiters are queued in call order, so file operations run in the order they were started.
    box->m_waiting.push_back(waiting);
}

void Box::releaseTurn()
{
    // The flag is cleared only when nobody waits; otherwise it stays set, so a caller arriving
    // before the queued resumption runs cannot slip in ahead.
    if (m_waiting.empty()) {
        m_busy = false;
        return;
    }
    // The turn passes straight to the next waiter; it resumes from the event
    // loop, not inside the coroutine that is finishing here.
    const std::coroutine_handle<> next = m_waiting.front();
    m_waiting.pop_front();
    QMetaObject::invokeMethod(this, [next] { next.resume(); }, Qt::QueuedConnection);
}

Box::Box(BoxStore *store, const QString &name, std::type_index recordType)
    : m_store(store)
    , m_name(name)
    , m_recordType(recordType)
    , m_index(std::make_unique<FileIndex>())
{
}

Box::~Box() = default;

// Takes over what the loader read: each entry goes into memory and its file location goes into the
// index. lowerBound binary-searches m_entries, so the loaded entries are expected in ascending key
// order.
void Box::adopt(LoadResult &&loaded, std::unique_ptr<BoxFiles> files)
{
    m_entries.reserve(loaded.entries.size());
    m_index->reserve(qsizetype(loaded.entries.size()));
    for (LoadedEntry &entry : loaded.entries) {
        m_index->put(entry.key, entry.ref);
        m_entries.push_back(Entry{std::move(entry.key), std::move(entry.value)});
    }
    // Frees the loader's emptied vector now instead of leaving it to the result's lifetime.
    loaded.entries = {};
    m_deleted = loaded.deleted;
    m_autoIncrement = loaded.autoIncrement;
    // New frames are appended right after the last valid byte, so the next write lands over
    // anything beyond it.
    m_writeOffset = loaded.validBytes;
    m_files = std::move(files);
    m_open = true;
}

QString Box::filePath() const
{
    return m_store->boxFilePath(m_name);
}

QList<Value> Box::values() const
{
    QList<Value> out;
    out.reserve(length());
    for (const Entry &entry : m_entries)
        out.append(entry.value);
    return out;
}

Value Box::valueAt(qsizetype position) const
{
    if (position < 0 || position >= length())
        throw std::out_of_range("position " + std::to_string(position) + " is out of range");
    return m_entries[size_t(position)].value;
}

Key Box::keyAt(qsizetype position) const
{
    if (position < 0 || position >= length())
        throw std::out_of_range("position " + std::to_string(position) + " is out of range");
    return m_entries[size_t(position)].key;
}

qsizetype Box::indexOf(const Key &key) const
{
    // The const_cast is only there to reuse lowerBound; the search changes nothing.
    auto it = const_cast<Box *>(this)->lowerBound(key);
    return it != m_entries.end() && it->key == key ? qsizetype(it - m_entries.begin()) : -1;
}

// Returns the first entry whose key is not less than `key`; insertEntry and erase keep m_entries
// in ascending key order, which this search relies on.
std::vector<Box::Entry>::iterator Box::lowerBound(const Key &key)
{
    // Keys come from the counter, so new ones nearly always go at the end.
    if (m_entries.empty() || m_entries.back().key < key)
        return m_entries.end();
    return std::lower_bound(m_entries.begin(), m_entries.end(), key,
                            [](const Entry &entry, const Key &k) { return entry.key < k; });
}

// Replaces the value when the key already exists; otherwise inserts at the sorted position.
void Box::insertEntry(const Key &key, Value value)
{
    auto it = lowerBound(key);
    if (it != m_entries.end() && it->key == key)
        it->value = std::move(value);
    else
        m_entries.insert(it, Entry{key, std::move(value)});
}

void Box::ensureOpen() const
{
    if (!m_open)
        throw StoreError(QStringLiteral("The box \"%1\" is closed.").arg(m_name).toStdString());
}

void Box::checkWritable(const Value &value) const
{
    const RecordPtr *record = std::get_if<RecordPtr>(&value);
    // Only non-null record values are checked, so a record without a codec is refused before
    // memory changes, rather than failing later during the file write.
    if (record && *record && !m_store->codecs().forRecord(**record))
        throw StoreError(std::string("No codec is registered for the record class ") + typeid(**record).name() + ".");
}

// The revision rises on every call, even one without events; the events themselves are emitted
// later from the event loop, after the caller's synchronous changes.
void Box::changed(std::vector<std::pair<Key, bool>> &&events)
{
    ++m_revision;
    if (events.empty())
        return;
    QMetaObject::invokeMethod(
        this,
        [this, events = std::move(events)] {
            for (const auto &[key, deleted] : events) {
                if (!m_open)
                    return; // closing ends the event stream
                emit entryChanged(key, deleted);
            }
        },
        Qt::QueuedConnection);
}

QCoro::Task<quint32> Box::add(Value value)
{
    ensureOpen();
    checkWritable(value);
    // The key is the counter plus one, so after clear sets the counter to -1 the first key is 0;
    // the highest key handed out is 0xFFFFFFFF.
    if (m_autoIncrement >= qint64(0xFFFFFFFFu))
        throw StoreError("The box has no integer keys left.");
    const quint32 key = quint32(m_autoIncrement + 1);
    auto frames = std::make_shared<std::vector<Frame>>();
    // The frame keeps its own copy of the value, which the write encodes and undo compares with
    // memory; with no previous value, a failed write erases the entry.
    frames->push_back(Frame{key, value, false, false, Value()});
    insertEntry(key, std::move(value));
    m_autoIncrement = key;
    // Memory and events change before the write is awaited, so calls made meanwhile already see
    // the new entry.
    changed({{key, false}});
    co_await writeFrames(std::move(frames));
    co_return key;
}

QCoro::Task<QList<quint32>> Box::addAll(QList<Value> values)
{
    ensureOpen();
    for (const Value &value : std::as_const(values))
        checkWritable(value);
    // For example, a counter at 0xFFFFFFFD with two values gives keys 0xFFFFFFFE and 0xFFFFFFFF,
    // while three values throw before anything changes.
    if (m_autoIncrement + values.size() > qint64(0xFFFFFFFFu))
        throw StoreError("The box has no integer keys left.");
    QList<quint32> keys;
    // An empty list returns without any event or change of revision.
    if (values.isEmpty())
        co_return keys;
    keys.reserve(values.size());
    auto frames = std::make_shared<std::vector<Frame>>();
    frames->reserve(size_t(values.size()));
    std::vector<std::pair<Key, bool>> events;
    events.reserve(size_t(values.size()));
    // Growing to at least double the capacity keeps repeated batch adds from reallocating the
    // whole vector each time.
    if (m_entries.size() + size_t(values.size()) > m_entries.capacity())
        m_entries.reserve(std::max(m_entries.size() + size_t(values.size()), 2 * m_entries.capacity()));
    // A list that is ours alone (moved in) gives up its values; a shared one
    // is only read, as writing through it would copy every value first.
    Value *const own = values.isDetached() ? values.data() : nullptr;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const quint32 key = quint32(++m_autoIncrement);
        keys.append(key);
        Frame &frame = frames->emplace_back();
        frame.key = key;
        frame.value = own ? std::move(own[i]) : values.at(i);
        insertEntry(key, frame.value);
        events.emplace_back(key, false);
    }
    // Drops the caller's list, including the values moved out of it, before the write is awaited.
    values = {};
    changed(std::move(events));
    co_await writeFrames(std::move(frames));
    co_return keys;
}

QCoro::Task<> Box::put(Key key, Value value)
{
    ensureOpen();
    checkWritable(value);
    auto it = lowerBound(key);
    if (it == m_entries.end() || it->key != key)
        throw StoreError(QStringLiteral("The box \"%1\" has no key %2.").arg(m_name, keyText(key)).toStdString());
    auto frames = std::make_shared<std::vector<Frame>>();
    // put only replaces an existing key; the old value goes into the frame so that undo can
    // restore it.
    frames->push_back(Frame{key, value, false, true, it->value});
    it->value = std::move(value);
    changed({{key, false}});
    co_await writeFrames(std::move(frames));
}

QCoro::Task<> Box::removeAt(qsizetype position)
{
    ensureOpen();
    if (position < 0 || position >= length())
        throw std::out_of_range("position " + std::to_string(position) + " is out of range");
    auto it = m_entries.begin() + position;
    auto frames = std::make_shared<std::vector<Frame>>();
    // A deletion frame writes no value but keeps the removed one so that undo can reinsert it.
    frames->push_back(Frame{it->key, Value(), true, true, it->value});
    const Key key = it->key;
    m_entries.erase(it);
    changed({{key, true}});
    co_await writeFrames(std::move(frames));
}

QCoro::Task<int> Box::clear()
{
    ensureOpen();
    // Memory changes at once, as with every other write, so later calls
    // build on the cleared box; the file is cut when earlier writes are done.
    std::vector<Entry> removed;
    removed.swap(m_entries);
    const qint64 oldAutoIncrement = m_autoIncrement;
    // With -1 the next key handed out is 0.
    m_autoIncrement = -1;
    std::vector<std::pair<Key, bool>> events;
    events.reserve(removed.size());
    for (const Entry &entry : removed)
        events.emplace_back(entry.key, true);
    changed(std::move(events));
    const int count = int(removed.size());

    // Waits until all earlier writes have reached the file, so the truncation removes their frames
    // as well.
    co_await nextTurn();
    TurnGuard turn(this);
    try {
        if (!m_files)
            throw StoreError(QStringLiteral("The box \"%1\" is closed.").arg(m_name).toStdString());
        m_files->truncate(0);
    } catch (...) {
        // The old frames are still in the file: bring back what nothing
        // newer has replaced, and never hand out a key twice.
        std::vector<std::pair<Key, bool>> restored;
        // Keys added again since the clear keep their newer values; taking the maximum keeps the
        // counter from going back below keys already issued.
        for (Entry &entry : removed) {
            if (indexOf(entry.key) < 0) {
                restored.emplace_back(entry.key, false);
                insertEntry(entry.key, std::move(entry.value));
            }
        }
        m_autoIncrement = std::max(m_autoIncrement, oldAutoIncrement);
        changed(std::move(restored));
        throw;
    }
    // Offset, index and dead count are reset only after the truncation succeeded, so a failure
    // leaves them describing the old file.
    m_writeOffset = 0;
    m_index->clear();
    m_deleted = 0;
    co_return count;
}

QCoro::Task<> Box::compact()
{
    ensureOpen();
    // While a compaction is running, this call returns at once instead of queueing a second pass.
    if (m_compacting)
        co_return;
    co_await nextTurn();
    TurnGuard turn(this);
    if (!m_files)
        throw StoreError(QStringLiteral("The box \"%1\" is closed.").arg(m_name).toStdString());
    co_await compactNow();
}

QCoro::Task<> Box::close()
{
    ensureOpen();
    // The box counts as closed at once: later calls throw in ensureOpen and undelivered change
    // events are dropped, but operations already queued still get their turn before the files
    // close.
    m_open = false;
    m_store->boxClosed(this);
    co_await nextTurn();
    TurnGuard turn(this);
    if (m_files) {
        m_files->close();
        m_files.reset();
    }
}

ChangeListener *Box::changeListener()
{
    // Created on the first request and reused afterwards.
    if (!m_listener)
        m_listener = new ChangeListener(this);
    return m_listener;
}

QCoro::Task<> Box::writeFrames(std::shared_ptr<std::vector<Frame>> frames)
{
    co_await nextTurn();
    TurnGuard turn(this);
    std::vector<quint32> lengths;
    try {
        if (!m_files)
            throw StoreError(QStringLiteral("The box \"%1\" is closed.").arg(m_name).toStdString());
        // The lambda shares ownership of the frames so they stay alive on a worker thread, and it
        // reports any failure as text rather than throwing across threads.
        const auto encodeAndWrite = [frames](const CodecTable &codecs, BoxFiles *files, qint64 offset) {
            EncodedWrite outcome;
            try {
                // All frames of the operation go out in one write.
                if (frames->size() >= WorkerThreshold) {
                    if (const auto bytes = encodeInParallel(*frames, codecs, outcome.lengths)) {
                        files->writeAt(offset, bytes->bytes());
                        return outcome;
                    }
                }
                BinaryWriter writer(&codecs);
                // Clears whatever a parallel attempt filled in before it gave up.
                outcome.lengths.clear();
                outcome.lengths.reserve(frames->size());
                for (const Frame &frame : *frames)
                    outcome.lengths.push_back(frame::write(writer, frame.key, frame.deletion ? nullptr : &frame.value));
                files->writeAt(offset, writer.bytes());
            } catch (const std::exception &error) {
                outcome.error = QString::fromUtf8(error.what());
            }
            return outcome;
        };
        EncodedWrite outcome;
        // Batches of 2048 frames or more run on the thread pool while this coroutine waits;
        // smaller ones run inline on the calling thread.
        if (frames->size() >= WorkerThreshold) {
            outcome = co_await QtConcurrent::run(encodeAndWrite, m_store->codecs(), m_files.get(), m_writeOffset);
        } else {
            outcome = encodeAndWrite(m_store->codecs(), m_files.get(), m_writeOffset);
        }
        if (!outcome.error.isEmpty())
            throw StoreError(outcome.error.toStdString());
        lengths = std::move(outcome.lengths);
    } catch (...) {
        // Any failure, a closed file included, rolls back this set's memory changes before
        // rethrowing.
        undo(*frames);
        throw;
    }

    // The index changes only after a successful write: with the offset at 1000 and lengths 30 and
    // 40, the frames land at 1000 and 1030, and the new offset is 1070.
    quint64 offset = quint64(m_writeOffset);
    for (size_t i = 0; i < frames->size(); ++i) {
        const Frame &frame = (*frames)[i];
        // When the key already had a frame in the index, that older frame is now dead and counts
        // towards compaction.
        const bool replaced = frame.deletion ? m_index->remove(frame.key)
                                             : m_index->put(frame.key, FrameRef{offset, lengths[i]});
        if (replaced)
            ++m_deleted;
        offset += lengths[i];
    }
    m_writeOffset = qint64(offset);

    // Compaction runs while this write still holds the turn, so no other file operation can
    // interleave with it.
    if (compactionDue()) {
        try {
            co_await compactNow();
        } catch (const std::exception &error) {
            // The write itself is done; a failed compaction only leaves garbage behind.
            qCWarning(lcStore) << "compaction of" << m_name << "failed:" << error.what();
        }
    }
}

void Box::undo(const std::vector<Frame> &frames)
{
    // Only what this write set is put back: later calls may already have
    // changed the same keys. The counter is not rolled back, so a key is
    // never handed out twice.
    std::vector<std::pair<Key, bool>> events;
    // Walking backwards means that, with several frames for one key, the latest one is undone
    // first.
    for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame) {
        auto it = lowerBound(frame->key);
        const bool present = it != m_entries.end() && it->key == frame->key;
        if (!frame->deletion) {
            // A written value is undone only while memory still holds exactly that value;
            // otherwise a later call has changed the key, and its change stands.
            if (!present || !(it->value == frame->value))
                continue;
            if (frame->hadBefore) {
                it->value = frame->before;
                events.emplace_back(frame->key, false);
            } else {
                m_entries.erase(it);
                events.emplace_back(frame->key, true);
            }
        } else if (frame->hadBefore && !present) {
            m_entries.insert(it, Entry{frame->key, frame->before});
            events.emplace_back(frame->key, false);
        }
    }
    changed(std::move(events));
}

bool Box::compactionDue() const
{
    if (m_deleted <= CompactionMinDeleted)
        return false;
    const qsizetype live = m_index->size();
    return live == 0 || double(m_deleted) / double(live) > CompactionRatio;
}

// Runs only while holding the turn, as compact and writeFrames do; m_compacting blocks reentry,
// and the Reset guard clears it on every exit, a throw included.
QCoro::Task<> Box::compactNow()
{
    if (m_deleted == 0 || m_compacting)
        co_return;
    m_compacting = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_compacting};

    // The copy receives pointers to the index's own frame references, in the order byOffset gives
    // them.
    std::vector<FrameRef *> frames = m_index->byOffset();
    BoxFiles *files = m_files.get();
    // Copying a big box takes a while: off the UI thread, which meanwhile
    // queues further file work behind this turn.
    const auto copy = [files, frames]() -> std::pair<qint64, QString> {
        try {
            return {files->compact(frames), QString()};
        } catch (const std::exception &error) {
            return {-1, QString::fromUtf8(error.what())};
        }
    };
    // The worker returns a length together with an error text, -1 marking failure, so no exception
    // crosses back from the thread pool.
    const auto [length, error] = co_await QtConcurrent::run(copy);
    if (!error.isEmpty())
        throw StoreError(error.toStdString());
    // The end of the compacted file becomes the append point, and no dead frames remain to count.
    m_writeOffset = length;
    m_deleted = 0;
}

} // namespace lyra::store
