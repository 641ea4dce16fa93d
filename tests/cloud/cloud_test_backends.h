#pragma once
// Helpers shared by the cloud client tests: settings pointed at a backend,
// unique addresses, a log catcher for secrets and the emulators' outbox.

#include "cloud/settings.h"
#include "local_cloud.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutex>
#include <QStringList>
#include <QUuid>

namespace lyra::testing {

inline Settings settingsFor(const QUrl &backend)
{
    Settings s = Settings::defaults();
    s.setBackend(backend);
    return s;
}

inline QString uniqueEmail(const QString &tag)
{
    return tag + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral("@example.com");
}

// The JSON body of a raw HTTP answer.
inline QJsonObject bodyOf(const QByteArray &answer)
{
    return QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).object();
}

// The password-reset codes in the outbox of a local cloud or the auth emulator.
inline QStringList resetMailsTo(quint16 port, const QString &email)
{
    QStringList codes;
    const QJsonObject outbox = bodyOf(rawHttp(port, "GET", "/emulator/v1/projects/demo-lyra/oobCodes"));
    for (const QJsonValue &item : outbox.value(QLatin1String("oobCodes")).toArray()) {
        const QJsonObject mail = item.toObject();
        if (mail.value(QLatin1String("email")).toString().compare(email, Qt::CaseInsensitive) == 0
            && mail.value(QLatin1String("requestType")).toString() == QLatin1String("PASSWORD_RESET"))
            codes.append(mail.value(QLatin1String("oobCode")).toString());
    }
    return codes;
}

// Every message of every category while alive, with the debug lines of our
// own categories switched on.
class AllMessages {
public:
    AllMessages()
    {
        current() = this;
        QLoggingCategory::setFilterRules(QStringLiteral("lyra*.debug=true"));
        m_previous = qInstallMessageHandler(&AllMessages::handler);
    }
    ~AllMessages()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
        current() = nullptr;
    }
    QString text() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines.join(QLatin1Char('\n'));
    }

private:
    static AllMessages *&current()
    {
        static AllMessages *c = nullptr;
        return c;
    }
    static void handler(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        if (AllMessages *self = current()) {
            QMutexLocker lock(&self->m_mutex);
            self->m_lines.append(QString::fromLatin1(context.category ? context.category : "") + QLatin1String(": ")
                                 + message);
        }
    }
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};

} // namespace lyra::testing
