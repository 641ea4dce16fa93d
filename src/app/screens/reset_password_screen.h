/*
 * Declares the state QML binds to for the password reset form: an editable e-mail, a read-only
 * error text filled by validate(), a busy flag, and signals for a message and for completion.
 */
#pragma once
// ResetPasswordScreenState: the password reset form and its action.

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace lyra {

class ResetPasswordScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString emailError READ emailError NOTIFY emailErrorChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit ResetPasswordScreenState(QObject *parent = nullptr);

    QString email() const { return m_email; }
    void setEmail(const QString &email);
    QString emailError() const { return m_emailError; }
    bool busy() const { return m_busy; }

    Q_INVOKABLE bool validate();
    Q_INVOKABLE void resetPassword();
    // The awaitable form of resetPassword; it returns early if busy or if the e-mail is invalid.
    QCoro::Task<> resetPasswordTask();

Q_SIGNALS:
    void emailChanged();
    void emailErrorChanged();
    void busyChanged();
    // isError is true for the failure text and false for the confirmation that the reset was sent.
    void message(const QString &text, bool isError);
    void done();

private:
    void setBusy(bool busy);

    QString m_email;
    QString m_emailError;
    bool m_busy = false;
};

} // namespace lyra
