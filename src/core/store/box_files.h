#pragma once
// The files of one open box: the box file (a reading and a writing handle),
// the lock file, and the compaction file while a compaction runs.

#include "core/store/file_index.h"
#include "core/store/file_lock.h"

#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <memory>
#include <vector>

namespace lyra::store {

class BoxFiles {
public:
    BoxFiles(const QString &boxPath, const QString &lockPath, const QString &compactionPath);
    ~BoxFiles();

    // Each throws StoreError with the reason.
    void lock();
    // A box file wins over a compaction file; a lone compaction file is the
    // finished result of an interrupted compaction; otherwise start empty.
    void settle();
    void openHandles();
    qint64 size() const;
    void truncate(qint64 length);
    // Writes at `offset` with one write call. On failure cuts the file back to
    // `offset` so no partial frame stays behind, then throws.
    void writeAt(qint64 offset, QByteArrayView bytes);
    // Copies the given frames, in order, into the compaction file through
    // 64000-byte buffers, then puts it in place of the box file and reopens.
    // Returns the new file length. Rewrites each ref's offset.
    qint64 compact(const std::vector<FrameRef *> &frames);
    // Closes both handles and lets go of the lock, deleting the lock file.
    void close();

    QString boxPath() const { return m_boxPath; }

    static constexpr qsizetype CopyBufferSize = 64000;

private:
    QString m_boxPath;
    QString m_lockPath;
    QString m_compactionPath;
    QFile m_reader;
    QFile m_writer;
    FileLock m_lock;
};

} // namespace lyra::store
