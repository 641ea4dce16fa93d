#pragma once
// An exclusive, non-waiting lock on a box's lock file, held while the box is
// open, so a second process cannot open the same box. flock on POSIX,
// LockFileEx on Windows; the lock goes with the process if it dies.

#include <QString>

namespace lyra::store {

class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Creates the file if needed, takes the lock without waiting, then
    // empties the file. Returns false with a reason when another holder has it
    // or the file cannot be opened.
    bool acquire(const QString &path, QString *reason);
    // Deletes the file (when asked) while still holding the lock, then lets go.
    void release(bool removeFile);
    bool isHeld() const;

private:
#ifdef Q_OS_WIN
    void *m_handle = nullptr; // HANDLE
#else
    int m_fd = -1;
#endif
    QString m_path;
};

} // namespace lyra::store
