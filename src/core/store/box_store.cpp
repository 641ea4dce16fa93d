/*
 * Keeps the process-wide registry of open boxes and opens each one at most once. Box names are
 * lowercased and mapped to .vesk, .lock and .veskc paths in one directory. openBox() either
 * returns an open box, joins an open already in progress through a shared PendingOpen, or starts
 * openNew(). openNew() locks and settles the files on the calling thread, reads and decodes the
 * box file on a worker via QtConcurrent, and cuts off any damaged tail. It then hands the result
 * to a new Box, which the store keeps owning. initialise() must set the directory before any open.
 */
#include "core/store/box_store.h"

#include "core/store/box_files.h"
#include "core/store/box_loader.h"
#include "core/utilities/debug_log.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <coroutine>
#include <exception>

namespace lyra::store {

namespace {

// Result of the file work of an open, done off the UI thread.
struct LoadOutcome {
    LoadResult result;
    QString error;
};

// Runs on a worker thread. Every exception, from opening the file or from BoxLoader::load, becomes
// error text, so nothing is thrown across threads. The mapped view is only used inside the load()
// call and is unmapped right after it.
LoadOutcome readAndLoad(const QString &path, const CodecTable &codecs)
{
    LoadOutcome outcome;
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw StoreError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()).toStdString());
        const qint64 size = file.size();
        // Mapped, the page cache is read in place: no copy, no fresh memory.
        if (uchar *mapped = size > 0 ? file.map(0, size) : nullptr) {
            outcome.result = BoxLoader::load(QByteArrayView(mapped, size), codecs);
            file.unmap(mapped);
        } else {
            QByteArray bytes(size, Qt::Uninitialized);
            qint64 got = 0;
            // Reads until the buffer is full or read() returns 0 or an error. truncate() then
            // keeps only the bytes actually read.
            while (got < bytes.size()) {
                const qint64 n = file.read(bytes.data() + got, bytes.size() - got);
                if (n <= 0)
                    break;
                got += n;
            }
            bytes.truncate(got);
            outcome.result = BoxLoader::load(bytes, codecs);
        }
    } catch (const std::exception &error) {
        outcome.error = QString::fromUtf8(error.what());
    }
    return outcome;
}

} // namespace

// Opens that overlap wait on the first one's result.
struct BoxStore::PendingOpen {
    Box *box = nullptr;
    std::exception_ptr error;
    bool done = false;
    // Coroutines of later openBox calls for the same name, resumed by finish().
    std::vector<std::coroutine_handle<>> waiting;

    struct Awaiter {
        PendingOpen *pending;
        // Once finish() has run, a caller does not suspend at all.
        bool await_ready() const noexcept { return pending->done; }
        void await_suspend(std::coroutine_handle<> handle) { pending->waiting.push_back(handle); }
        void await_resume() const noexcept {}
    };
    Awaiter wait() { return Awaiter{this}; }

    void finish()
    {
        done = true;
        // Each waiter resumes through the event loop rather than inline. The finishing openBox
        // therefore completes first, and each waiter runs in a later event.
        for (std::coroutine_handle<> handle : waiting)
            QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        waiting.clear();
    }
};

BoxStore::BoxStore() = default;

BoxStore::~BoxStore() = default;

BoxStore &BoxStore::instance()
{
    // Never destroyed: the program's boxes stay open until the process ends,
    // and nothing should touch files while static objects are torn down.
    static BoxStore *store = new BoxStore;
    return *store;
}

void BoxStore::initialise(const QString &directory)
{
    // openNew throws while this is empty, so it must be set before the first open.
    m_directory = directory;
}

bool BoxStore::isCodecRegistered(int typeId) const
{
    return m_codecs.contains(typeId);
}

void BoxStore::registerCodec(std::shared_ptr<RecordCodec> codec)
{
    m_codecs.add(std::move(codec));
}

static QString basePath(QString directory, const QString &lowerName)
{
    // One trailing separator is dropped before the name is joined on.
    if (directory.endsWith(QLatin1Char('/')) || directory.endsWith(QDir::separator()))
        directory.chop(1);
    // For example, directory "/data/" and name "notes" give "/data/notes" where the separator is
    // '/'.
    return directory + QDir::separator() + lowerName;
}

QString BoxStore::boxFilePath(const QString &lowerName) const
{
    return basePath(m_directory, lowerName) + QStringLiteral(".vesk");
}

QString BoxStore::lockFilePath(const QString &lowerName) const
{
    return basePath(m_directory, lowerName) + QStringLiteral(".lock");
}

QString BoxStore::compactionFilePath(const QString &lowerName) const
{
    return basePath(m_directory, lowerName) + QStringLiteral(".veskc");
}

static void checkRecordType(const Box *box, std::type_index recordType)
{
    // A box is open for exactly one record type. A request with another type throws rather than
    // hand the box out.
    if (box->recordType() != recordType)
        throw StoreError(QStringLiteral("The box \"%1\" is open for another record class.").arg(box->name()).toStdString());
}

bool BoxStore::isOpen(const QString &name) const
{
    // Names are compared lowercased, so "Notes" and "notes" are the same box.
    return m_open.contains(name.toLower());
}

Box *BoxStore::box(const QString &name, std::type_index recordType) const
{
    Box *box = m_open.value(name.toLower());
    if (!box)
        throw StoreError(QStringLiteral("The box \"%1\" is not open.").arg(name.toLower()).toStdString());
    checkRecordType(box, recordType);
    return box;
}

QCoro::Task<Box *> BoxStore::openBox(const QString &name, std::type_index recordType)
{
    // Every later lookup, path and registry key uses this lowercased name.
    const QString lowerName = name.toLower();
    if (Box *box = m_open.value(lowerName)) {
        checkRecordType(box, recordType);
        co_return box;
    }
    // An open arriving while another is still loading waits on the same PendingOpen instead of
    // opening the files a second time.
    if (std::shared_ptr<PendingOpen> pending = m_opening.value(lowerName)) {
        co_await pending->wait();
        if (pending->error)
            std::rethrow_exception(pending->error);
        // The joining caller's type is checked against the box the first caller opened.
        checkRecordType(pending->box, recordType);
        co_return pending->box;
    }
    auto pending = std::make_shared<PendingOpen>();
    m_opening.insert(lowerName, pending);
    // The error is captured rather than thrown at once, so that waiters receive it as well.
    try {
        pending->box = co_await openNew(lowerName, recordType, pending);
    } catch (...) {
        pending->error = std::current_exception();
    }
    // Removed before finish(), so resumed waiters and new calls find either the box in m_open or
    // no entry at all. After a failure, a new call starts afresh.
    m_opening.remove(lowerName);
    pending->finish();
    if (pending->error)
        std::rethrow_exception(pending->error);
    co_return pending->box;
}

QCoro::Task<Box *> BoxStore::openNew(QString lowerName, std::type_index recordType,
                                     std::shared_ptr<PendingOpen> pending)
{
    Q_UNUSED(pending);
    if (m_directory.isEmpty())
        throw StoreError("The box store has no directory.");
    if (!QDir().mkpath(m_directory))
        throw StoreError(QStringLiteral("cannot create the directory %1").arg(m_directory).toStdString());

    // If anything below throws, this unique_ptr destroys the BoxFiles, whose destructor closes the
    // handles and releases the lock.
    auto files = std::make_unique<BoxFiles>(boxFilePath(lowerName), lockFilePath(lowerName),
                                            compactionFilePath(lowerName));
    // The lock comes first, so settling never touches the files of a box
    // that another process has open.
    files->lock();
    files->settle();
    files->openHandles();

    // QtConcurrent::run stores its own copy of m_codecs, so the worker decodes with a codec table
    // the UI thread cannot change underneath it.
    LoadOutcome loaded = co_await QtConcurrent::run(readAndLoad, files->boxPath(), m_codecs);
    if (!loaded.error.isEmpty())
        throw StoreError(loaded.error.toStdString()); // the file stays as it was
    LoadResult &result = loaded.result;
    // Example: a 1000-byte file whose frames end cleanly at 960 is cut back to 960, and later
    // writes start there.
    if (result.validBytes < result.totalBytes) {
        qCWarning(lcStore).noquote() << QStringLiteral("%1: %2 at offset %3; cutting the file from %4 to %3 bytes")
                                            .arg(files->boxPath(), result.stopReason)
                                            .arg(result.validBytes)
                                            .arg(result.totalBytes);
        files->truncate(result.validBytes);
    }

    auto box = std::unique_ptr<Box>(new Box(this, lowerName, recordType));
    box->adopt(std::move(result), std::move(files));
    Box *raw = box.get();
    // m_boxes keeps every box it creates. Nothing here removes them, so a closed Box remains a
    // valid object.
    m_boxes.push_back(std::move(box));
    m_open.insert(lowerName, raw);
    co_return raw;
}

void BoxStore::boxClosed(Box *box)
{
    // The name is removed only while it still maps to this box, so a stale call cannot drop a
    // newer box opened under the same name.
    if (m_open.value(box->name()) == box)
        m_open.remove(box->name());
}

} // namespace lyra::store
