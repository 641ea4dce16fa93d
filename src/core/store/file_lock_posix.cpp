#include "core/store/file_lock.h"

#include <QtGlobal>

#ifndef Q_OS_WIN

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lyra::store {

FileLock::~FileLock()
{
    release(false);
}

bool FileLock::isHeld() const
{
    return m_fd >= 0;
}

bool FileLock::acquire(const QString &path, QString *reason)
{
    release(false);
    const QByteArray native = QFile::encodeName(path);
    // A holder deletes the file when it lets go; if that happened between our
    // open and our lock, we locked a file nobody else can find: try again on
    // the new one.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            *reason = QStringLiteral("cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        int rc;
        do {
            rc = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            const int error = errno;
            ::close(fd);
            *reason = error == EWOULDBLOCK
                ? QStringLiteral("%1 is locked by another process").arg(path)
                : QStringLiteral("cannot lock %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
            return false;
        }
        struct stat held;
        struct stat named;
        if (::fstat(fd, &held) == 0 && ::stat(native.constData(), &named) == 0 && held.st_dev == named.st_dev
            && held.st_ino == named.st_ino) {
            if (::ftruncate(fd, 0) != 0) {
                // Only the emptying failed; the lock itself is ours.
            }
            m_fd = fd;
            m_path = path;
            return true;
        }
        ::close(fd);
    }
    *reason = QStringLiteral("cannot lock %1: it keeps being replaced").arg(path);
    return false;
}

void FileLock::release(bool removeFile)
{
    if (m_fd < 0)
        return;
    if (removeFile)
        ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd); // closing drops the flock
    m_fd = -1;
    m_path.clear();
}

} // namespace lyra::store

#endif
