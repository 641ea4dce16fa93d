/*
 * Declares the state QML binds to for the sign-up form. It exposes the three text fields and the
 * hidden flag as writable properties, the three error texts and busy as read-only ones, and
 * signals for messages and completion.
 */
#pragma once
// SignUpScreenState: the sign-up form (e-mail, password and its repetition,
// one hidden flag for both) and its action, which waits for the account
// document to be written.

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace lyra {

class SignUpScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString repeatPassword READ repeatPassword WRITE setRepeatPassword NOTIFY repeatPasswordChanged)
    Q_PROPERTY(bool passwordHidden READ passwordHidden WRITE setPasswordHidden NOTIFY passwordHiddenChanged)
    Q_PROPERTY(QString emailError READ emailError NOTIFY errorsChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY errorsChanged)
    Q_PROPERTY(QString repeatPasswordError READ repeatPasswordError NOTIFY errorsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit SignUpScreenState(QObject *parent = nullptr);

    QString email() const { return m_email; }
    void setEmail(const QString &email);
    QString password() const { return m_password; }
    void setPassword(const QString &password);
    QString repeatPassword() const { return m_repeatPassword; }
    void setRepeatPassword(const QString &password);
    bool passwordHidden() const { return m_passwordHidden; }
    void setPasswordHidden(bool hidden);
    QString emailError() const { return m_emailError; }
    QString passwordError() const { return m_passwordError; }
    QString repeatPasswordError() const { return m_repeatPasswordError; }
    bool busy() const { return m_busy; }

    // Flips the one flag that masks both password fields.
    Q_INVOKABLE void togglePasswordHidden() { setPasswordHidden(!m_passwordHidden); }
    // Recomputes all three error texts and returns true only when all three are empty.
    Q_INVOKABLE bool validate();
    Q_INVOKABLE void signUp();
    // The awaitable form of signUp. It stops early when busy, when a field is invalid or when the
    // two passwords differ.
    QCoro::Task<> signUpTask();

Q_SIGNALS:
    void emailChanged();
    void passwordChanged();
    void repeatPasswordChanged();
    void passwordHiddenChanged();
    // The one notify signal for all three error properties, emitted at most once per setErrors
    // call.
    void errorsChanged();
    void busyChanged();
    // isError is true for every failure text sent by signUpTask.
    void message(const QString &text, bool isError);
    // Go to the start route of the navigator holding the form.
    void done();

private:
    // Stores the three texts together, so QML sees a single change even when several errors update
    // at once.
    void setErrors(const QString &email, const QString &password, const QString &repeat);
    void setBusy(bool busy);

    QString m_email;
    QString m_password;
    QString m_repeatPassword;
    // Starts true, so both password fields begin masked.
    bool m_passwordHidden = true;
    // Set by setPassword on every call, even one that leaves the value unchanged.
    bool m_passwordEdited = false;
    // Set by setRepeatPassword on every call, even one that leaves the value unchanged.
    bool m_repeatEdited = false;
    QString m_emailError;
    QString m_passwordError;
    QString m_repeatPasswordError;
    bool m_busy = false;
};

} // namespace lyra
