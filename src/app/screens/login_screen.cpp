/*
 * Holds the sign-in form's fields and messages and runs the sign-in. Setters emit their change
 * signals only on a real change. validate() fills both field messages through the form rules.
 * login() starts loginTask(), which validates, marks the form busy, signs in through the program's
 * account client and reports through signedIn() or message().
 */
#include "screens/login_screen.h"

#include "app_services.h"
#include "cloud/auth_client.h"
#include "core/utilities/debug_log.h"
#include "forms/form_rules.h"

#include <QPointer>

namespace lyra {

LoginScreenState::LoginScreenState(QObject *parent)
    : QObject(parent)
{
}

void LoginScreenState::setEmail(const QString &email)
{
    if (m_email == email)
        return;
    m_email = email;
    Q_EMIT emailChanged();
}

void LoginScreenState::setPassword(const QString &password)
{
    m_passwordEdited = true;
    if (m_password != password) {
        m_password = password;
        Q_EMIT passwordChanged();
    }
    // The message is recomputed even when the text is unchanged, so the password always shows its
    // current verdict.
    setPasswordError(forms::passwordMessage(m_password));
}

void LoginScreenState::setPasswordHidden(bool hidden)
{
    if (m_passwordHidden == hidden)
        return;
    m_passwordHidden = hidden;
    Q_EMIT passwordHiddenChanged();
}

void LoginScreenState::setEmailError(const QString &text)
{
    if (m_emailError == text)
        return;
    m_emailError = text;
    Q_EMIT emailErrorChanged();
}

void LoginScreenState::setPasswordError(const QString &text)
{
    if (m_passwordError == text)
        return;
    m_passwordError = text;
    Q_EMIT passwordErrorChanged();
}

void LoginScreenState::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

bool LoginScreenState::validate()
{
    setEmailError(forms::emailMessage(m_email));
    setPasswordError(forms::passwordMessage(m_password));
    return m_emailError.isEmpty() && m_passwordError.isEmpty();
}

void LoginScreenState::login()
{
    // The task runs without being awaited; the empty continuation is tied to this object's
    // lifetime.
    QCoro::connect(loginTask(), this, [] {});
}

QCoro::Task<> LoginScreenState::loginTask()
{
    // The busy flag makes a second tap during a running sign-in do nothing.
    if (m_busy || !validate())
        co_return;
    QPointer<LoginScreenState> self(this);
    setBusy(true);
    QString failure;
    try {
        AppServices *services = AppServices::instance();
        if (!services || !services->auth())
            throw std::runtime_error("the account client is not set up");
        co_await services->auth()->signIn(m_email.trimmed(), m_password.trimmed());
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // The screen may have been destroyed during the await; nothing is touched then.
    if (!self)
        co_return;
    setBusy(false);
    // A failure is logged in its raw form and shown as the form rules' user-facing message. Busy
    // is already cleared by then, so the user can try again.
    if (!failure.isEmpty()) {
        debugLine(failure);
        Q_EMIT message(forms::signInFailureMessage(failure), true);
        co_return;
    }
    afterSignIn();
    Q_EMIT signedIn();
}

} // namespace lyra
