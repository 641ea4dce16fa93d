/*
 * Wraps the files of one open box in calls that throw StoreError. The expected order is lock(),
 * then settle(), then openHandles(). After that, size(), truncate() and writeAt() work through the
 * write handle, while compact() reads frames through the read handle and builds the compaction
 * file. compact() closes both handles around its rename and reopens them whichever way the rename
 * goes. close() runs from the destructor too, so dropping a BoxFiles also releases the lock.
 */
#include "core/store/box_files.h"

#include "core/store/value.h"
#include "core/utilities/debug_log.h"

#include <QFileInfo>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace lyra::store {

namespace {

// Builds the message as "what: reason", taking the reason from the given device's last error
// string, so callers pass the handle that failed.
[[noreturn]] void fail(const QString &what, const QFileDevice &file)
{
    throw StoreError(QStringLiteral("%1: %2").arg(what, file.errorString()).toStdString());
}

// The compaction file must be on disk before it replaces the box file, or a
// power cut right after the rename could leave an empty box.
bool syncToDisk(QFile &file)
{
    // The flush hands Qt's bytes to the OS, and fsync or _commit then forces them onto the device.
    // A false result from either step means the data may not be durable.
    if (!file.flush())
        return false;
#ifdef Q_OS_WIN
    return ::_commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

// std::filesystem needs a native path: a wide string on Windows, and elsewhere the bytes
// QFile::encodeName gives. This way the rename reaches the same file that QFile opens.
std::filesystem::path fsPath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

} // namespace

// Only records the paths. Nothing is opened or locked until lock() and openHandles().
BoxFiles::BoxFiles(const QString &boxPath, const QString &lockPath, const QString &compactionPath)
    : m_boxPath(boxPath)
    , m_lockPath(lockPath)
    , m_compactionPath(compactionPath)
    , m_reader(boxPath)
    , m_writer(boxPath)
{
}

BoxFiles::~BoxFiles()
{
    // Releases the handles and the lock even when the owner never calls close().
    close();
}

void BoxFiles::lock()
{
    QString reason;
    // On failure acquire() fills in the reason, which becomes the thrown message.
    if (!m_lock.acquire(m_lockPath, &reason))
        throw StoreError(reason.toStdString());
}

void BoxFiles::settle()
{
    // The box file exists, so a compaction file is a leftover from a compaction that never reached
    // its rename. Failing to remove it only warns, because compact() truncates it when it next
    // opens it.
    if (QFileInfo::exists(m_boxPath)) {
        if (QFileInfo::exists(m_compactionPath) && !QFile::remove(m_compactionPath))
            qCWarning(lcStore) << "cannot remove the stale compaction file" << m_compactionPath;
        return;
    }
    // Only the compaction file exists. It is taken as complete, since compact() syncs it to disk
    // before any rename.
    if (QFileInfo::exists(m_compactionPath)) {
        qCWarning(lcStore) << "finishing an interrupted compaction:" << m_compactionPath << "becomes" << m_boxPath;
        if (!QFile::rename(m_compactionPath, m_boxPath))
            throw StoreError(QStringLiteral("cannot rename %1 to %2").arg(m_compactionPath, m_boxPath).toStdString());
        return;
    }
    // Neither file exists. NewOnly creates an empty box file and fails rather than open a file
    // that appeared in the meantime.
    QFile file(m_boxPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        fail(QStringLiteral("cannot create %1").arg(m_boxPath), file);
}

void BoxFiles::openHandles()
{
    // Unbuffered, so each read goes to the file and sees what was written through the other
    // handle.
    if (!m_reader.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        fail(QStringLiteral("cannot open %1 for reading").arg(m_boxPath), m_reader);
    // ReadWrite, not Append: writes go to the write offset, so a failed
    // write's leftovers are overwritten rather than written after.
    if (!m_writer.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        fail(QStringLiteral("cannot open %1 for writing").arg(m_boxPath), m_writer);
}

qint64 BoxFiles::size() const
{
    return m_writer.size();
}

void BoxFiles::truncate(qint64 length)
{
    // openNew uses this to cut a damaged tail back to the end of the last complete frame.
    if (!m_writer.resize(length))
        fail(QStringLiteral("cannot truncate %1 to %2 bytes").arg(m_boxPath).arg(length), m_writer);
}

void BoxFiles::writeAt(qint64 offset, QByteArrayView bytes)
{
    if (!m_writer.isOpen())
        throw StoreError("The box file is not open.");
    // Seeking on every call is what places each write at the caller's offset rather than at
    // wherever the handle was left.
    if (!m_writer.seek(offset))
        fail(QStringLiteral("cannot seek in %1").arg(m_boxPath), m_writer);
    const qint64 written = m_writer.write(bytes.data(), bytes.size());
    if (written == bytes.size())
        return;
    const QString error = m_writer.errorString();
    // Example: a 50-byte write at offset 1000 that writes only 20 bytes is cut back to 1000. If
    // the cut fails, the tail stays, only a warning is logged, and the write error is still
    // thrown.
    if (!m_writer.resize(offset))
        qCWarning(lcStore) << "cannot cut" << m_boxPath << "back to" << offset << "after a failed write";
    throw StoreError(QStringLiteral("cannot write to %1: %2").arg(m_boxPath, error).toStdString());
}

qint64 BoxFiles::compact(const std::vector<FrameRef *> &frames)
{
    QFile out(m_compactionPath);
    // Truncate discards any compaction file left by an earlier attempt that failed.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        fail(QStringLiteral("cannot create %1").arg(m_compactionPath), out);

    QByteArray readBuffer(CopyBufferSize, Qt::Uninitialized);
    QByteArray pending;
    // Pending is flushed once it reaches 64000 bytes, and one take adds at most 64000 more. So it
    // stays under 128000 bytes and this reserve avoids regrowth.
    pending.reserve(CopyBufferSize * 2);
    const auto flush = [&] {
        if (out.write(pending) != pending.size())
            fail(QStringLiteral("cannot write %1").arg(m_compactionPath), out);
        pending.clear();
    };
    qint64 newOffset = 0;
    std::vector<quint64> newOffsets;
    newOffsets.reserve(frames.size());
    // Buffered reading: a window of the box file that frames are taken from.
    qint64 windowStart = 0;
    qint64 windowSize = 0;
    for (const FrameRef *frame : frames) {
        qint64 at = qint64(frame->offset);
        qint64 left = frame->length;
        while (left > 0) {
            // Bytes come from readBuffer only while they lie inside [windowStart, windowStart +
            // windowSize). Example: with a window of 0..64000, a 30-byte frame at 63990 takes 10
            // bytes from it. Then at = 64000 falls outside, so the reader seeks there and refills
            // to supply the other 20.
            if (at < windowStart || at >= windowStart + windowSize) {
                if (!m_reader.seek(at))
                    fail(QStringLiteral("cannot seek in %1").arg(m_boxPath), m_reader);
                windowSize = m_reader.read(readBuffer.data(), CopyBufferSize);
                windowStart = at;
                // A read of zero or less means a frame ref reaches past the end of the file.
                if (windowSize <= 0)
                    throw StoreError(QStringLiteral("%1 is shorter than its entries say").arg(m_boxPath).toStdString());
            }
            const qint64 take = std::min(left, windowStart + windowSize - at);
            pending.append(readBuffer.constData() + (at - windowStart), take);
            at += take;
            left -= take;
            if (pending.size() >= CopyBufferSize)
                flush();
        }
        // A frame's new offset is the sum of the lengths of the frames before it. Frames of 40 and
        // 25 bytes get offsets 0 and 40, and the new file is 65 bytes long.
        newOffsets.push_back(quint64(newOffset));
        newOffset += frame->length;
    }
    // Writes whatever remains below the flush threshold.
    flush();
    if (!syncToDisk(out))
        fail(QStringLiteral("cannot write %1").arg(m_compactionPath), out);
    out.close();

    // Windows cannot replace a file that is open, so let go of it first.
    m_reader.close();
    m_writer.close();
    std::error_code error;
    // The rename replaces the box file with the compaction file.
    std::filesystem::rename(fsPath(m_compactionPath), fsPath(m_boxPath), error);
    if (error) {
        // Reopens the handles on the unchanged box file before throwing. The refs still hold their
        // old offsets, which stay correct for it.
        openHandles();
        throw StoreError(QStringLiteral("cannot rename %1 to %2: %3")
                             .arg(m_compactionPath, m_boxPath, QString::fromLocal8Bit(error.message().c_str()))
                             .toStdString());
    }
    openHandles();
    // Offsets are rewritten only after the rename succeeds, so any failure above leaves every ref
    // pointing into the old file.
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i]->offset = newOffsets[i];
    return newOffset;
}

void BoxFiles::close()
{
    m_reader.close();
    m_writer.close();
    // The true argument makes the release delete the lock file as well.
    m_lock.release(true);
}

} // namespace lyra::store
