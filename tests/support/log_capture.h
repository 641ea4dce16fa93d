/*
 * Captures messages of the "lyra" logging category by installing a process-wide Qt message handler
 * while a LogCapture exists, and passes every message on to the handler that was installed before
 * it. A static pointer tracks one capture at a time, and a mutex guards the list because messages
 * can come from any thread.
 */
#pragma once
// Collects the lines written to the "lyra" logging category while alive.

#include <QList>
#include <QLoggingCategory>
#include <QMutex>
#include <QString>
#include <QStringList>

class LogCapture {
public:
    LogCapture()
    {
        current() = this;
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    QStringList lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    bool contains(const QString &line) const { return lines().contains(line); }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_lines.clear();
    }

private:
    static LogCapture *&current()
    {
        static LogCapture *c = nullptr;
        return c;
    }
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        LogCapture *self = current();
        if (self && context.category && qstrcmp(context.category, "lyra") == 0) {
            QMutexLocker lock(&self->m_mutex);
            self->m_lines.append(message);
        }
        // Every message, captured or not, still reaches the earlier handler, so the test's normal
        // log output is unchanged.
        if (self && self->m_previous)
            self->m_previous(type, context, message);
    }

    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};
