#include "core/store/file_lock.h"

#include <QtGlobal>

#ifdef Q_OS_WIN

#include <QDir>

#include <windows.h>

namespace lyra::store {

namespace {

QString lastError()
{
    wchar_t *text = nullptr;
    const DWORD code = GetLastError();
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    QString message = text ? QString::fromWCharArray(text).trimmed() : QString::number(code);
    if (text)
        LocalFree(text);
    return message;
}

} // namespace

FileLock::~FileLock()
{
    release(false);
}

bool FileLock::isHeld() const
{
    return m_handle != nullptr;
}

bool FileLock::acquire(const QString &path, QString *reason)
{
    release(false);
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    // OPEN_ALWAYS, not CREATE_ALWAYS: emptying a file that another process
    // holds locked must not happen before we own the lock. FILE_SHARE_DELETE
    // lets the holder delete the file on close while others have it open.
    HANDLE handle = CreateFileW(native.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *reason = QStringLiteral("cannot open %1: %2").arg(path, lastError());
        return false;
    }
    OVERLAPPED overlapped = {};
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                    &overlapped)) {
        const DWORD code = GetLastError();
        const QString message = lastError();
        CloseHandle(handle);
        *reason = code == ERROR_LOCK_VIOLATION
            ? QStringLiteral("%1 is locked by another process").arg(path)
            : QStringLiteral("cannot lock %1: %2").arg(path, message);
        return false;
    }
    // We own the lock: now the file may be emptied.
    LARGE_INTEGER zero = {};
    if (SetFilePointerEx(handle, zero, nullptr, FILE_BEGIN))
        SetEndOfFile(handle);
    m_handle = handle;
    m_path = path;
    return true;
}

void FileLock::release(bool removeFile)
{
    if (!m_handle)
        return;
    HANDLE handle = static_cast<HANDLE>(m_handle);
    OVERLAPPED overlapped = {};
    UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &overlapped);
    CloseHandle(handle);
    if (removeFile)
        DeleteFileW(QDir::toNativeSeparators(m_path).toStdWString().c_str()); // fails harmlessly if reopened
    m_handle = nullptr;
    m_path.clear();
}

} // namespace lyra::store

#endif
