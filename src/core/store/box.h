#pragma once
// An open box: an ordered key-value collection held whole in memory and
// mirrored by an append-only file of frames (see docs/box-format.md).
//
// Threading: a box lives on the UI thread; all calls come from there.
// Ownership: the BoxStore owns every Box; a closed box stays a valid object
// whose operations fail, so pointers held by screens never dangle.
// Values handed out are the box's own record objects: changing one is seen by
// every later reader, but reaches the file only through put().

#include "core/store/value.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <coroutine>
#include <deque>
#include <memory>
#include <typeindex>
#include <vector>

namespace lyra::store {

class BoxStore;
class BoxFiles;
class ChangeListener;
class CodecTable;
class FileIndex;
struct LoadResult;

class Box : public QObject {
    Q_OBJECT
public:
    ~Box() override;

    QString name() const { return m_name; }
    std::type_index recordType() const { return m_recordType; }
    bool isOpen() const { return m_open; }

    qsizetype length() const { return qsizetype(m_entries.size()); }
    // The values in key order.
    QList<Value> values() const;
    // The values cast to T, position for position (null where a value is not a T).
    template<class T>
    QList<std::shared_ptr<T>> records() const;
    // Throw std::out_of_range for a position outside 0..length()-1.
    Value valueAt(qsizetype position) const;
    Key keyAt(qsizetype position) const;
    // Position of a key, or -1.
    qsizetype indexOf(const Key &key) const;

    // Goes up by one with every in-memory change; a cheap cache key.
    quint64 revision() const { return m_revision; }
    // Entries replaced or removed in the file since its last compaction.
    quint64 deletedEntries() const { return m_deleted; }
    // The highest integer key ever inserted, -1 when none.
    qint64 autoIncrement() const { return m_autoIncrement; }
    // Length of the box file after the last complete write.
    qint64 writeOffset() const { return m_writeOffset; }
    QString filePath() const;

    // The in-memory effect of add, addAll, put, removeAt and clear happens
    // when they are called; the returned task finishes when the file write is
    // done, and fails (after undoing the memory change) when it is not.
    // Writes run one at a time in the order they were requested.
    QCoro::Task<quint32> add(Value value);
    QCoro::Task<QList<quint32>> addAll(QList<Value> values);
    // Replaces the value of an existing key (a new frame; the old one becomes
    // a deleted entry). Throws StoreError for a key that is not in the box.
    QCoro::Task<> put(Key key, Value value);
    QCoro::Task<> removeAt(qsizetype position);
    // Removes every entry; the next added value gets key 0. Returns how many
    // entries were removed.
    QCoro::Task<int> clear();
    // Rewrites the file with the live frames only (byte for byte, old order).
    QCoro::Task<> compact();
    // Waits for all file work, releases the files and deletes the lock file.
    QCoro::Task<> close();

    ChangeListener *changeListener();

signals:
    // One per change event, delivered queued after the in-memory step.
    void entryChanged(lyra::store::Key key, bool deleted);

private:
    friend class BoxStore;
    friend class ChangeListener;

    struct Entry {
        Key key;
        Value value;
    };
    // One frame of a write: a value (or a deletion when `deletion`), and for
    // undo, what the key held in memory before.
    struct Frame {
        Key key;
        Value value;
        bool deletion = false;
        bool hadBefore = false;
        Value before;
    };
    struct TurnAwaiter {
        Box *box;
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> waiting);
        void await_resume() const noexcept {}
    };
    class TurnGuard;

    Box(BoxStore *store, const QString &name, std::type_index recordType);
    void adopt(LoadResult &&loaded, std::unique_ptr<BoxFiles> files);

    void ensureOpen() const;
    void checkWritable(const Value &value) const;
    std::vector<Entry>::iterator lowerBound(const Key &key);
    void insertEntry(const Key &key, Value value);
    void changed(std::vector<std::pair<Key, bool>> &&events);
    QCoro::Task<> writeFrames(std::shared_ptr<std::vector<Frame>> frames);
    void undo(const std::vector<Frame> &frames);
    QCoro::Task<> compactNow();
    bool compactionDue() const;

    // File work runs one operation at a time, first come first served.
    TurnAwaiter nextTurn() { return TurnAwaiter{this}; }
    void releaseTurn();

    BoxStore *m_store;
    QString m_name;
    std::type_index m_recordType;
    bool m_open = false;
    std::vector<Entry> m_entries; // sorted by key
    std::unique_ptr<FileIndex> m_index;
    std::unique_ptr<BoxFiles> m_files;
    quint64 m_revision = 0;
    quint64 m_deleted = 0;
    qint64 m_autoIncrement = -1;
    qint64 m_writeOffset = 0;
    bool m_compacting = false;
    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiting;
    ChangeListener *m_listener = nullptr;
};

template<class T>
QList<std::shared_ptr<T>> Box::records() const
{
    QList<std::shared_ptr<T>> out;
    out.reserve(length());
    for (const Entry &entry : m_entries) {
        const RecordPtr *record = std::get_if<RecordPtr>(&entry.value);
        out.append(record ? std::dynamic_pointer_cast<T>(*record) : std::shared_ptr<T>());
    }
    return out;
}

} // namespace lyra::store
