#pragma once
// LoginScreenState: the sign-in form's state (e-mail, password, the
// password-hidden flag, the field messages) and its sign-in action.

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace lyra {

class LoginScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool passwordHidden READ passwordHidden WRITE setPasswordHidden NOTIFY passwordHiddenChanged)
    Q_PROPERTY(QString emailError READ emailError NOTIFY emailErrorChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY passwordErrorChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit LoginScreenState(QObject *parent = nullptr);

    QString email() const { return m_email; }
    void setEmail(const QString &email);
    QString password() const { return m_password; }
    // A change by the user: from now on the password is checked on every change.
    void setPassword(const QString &password);
    bool passwordHidden() const { return m_passwordHidden; }
    void setPasswordHidden(bool hidden);
    QString emailError() const { return m_emailError; }
    QString passwordError() const { return m_passwordError; }
    bool busy() const { return m_busy; }

    Q_INVOKABLE void togglePasswordHidden() { setPasswordHidden(!m_passwordHidden); }
    // Checks both fields and shows their messages; true when both pass.
    Q_INVOKABLE bool validate();
    // Validates, then signs in; the outcome comes as signedIn() or message().
    Q_INVOKABLE void login();
    QCoro::Task<> loginTask();

Q_SIGNALS:
    void emailChanged();
    void passwordChanged();
    void passwordHiddenChanged();
    void emailErrorChanged();
    void passwordErrorChanged();
    void busyChanged();
    // A transient message for SnackBarService.
    void message(const QString &text, bool isError);
    void signedIn();

protected:
    // Runs after a successful sign-in, before signedIn() is emitted.
    virtual void afterSignIn() {}

private:
    void setEmailError(const QString &text);
    void setPasswordError(const QString &text);
    void setBusy(bool busy);

    QString m_email;
    QString m_password;
    bool m_passwordHidden = true;
    bool m_passwordEdited = false;
    QString m_emailError;
    QString m_passwordError;
    bool m_busy = false;
};

} // namespace lyra
