/*
 * Holds the reset form's e-mail and its validation message, and sends the reset request through
 * the program's account client. The busy flag blocks a second request while one runs. The result
 * is reported with message(text, isError), followed by done() on success.
 */
#include "screens/reset_password_screen.h"

#include "app_services.h"
#include "cloud/auth_client.h"
#include "core/utilities/debug_log.h"
#include "forms/form_rules.h"

#include <QPointer>

namespace lyra {

ResetPasswordScreenState::ResetPasswordScreenState(QObject *parent)
    : QObject(parent)
{
}

void ResetPasswordScreenState::setEmail(const QString &email)
{
    if (m_email == email)
        return;
    m_email = email;
    Q_EMIT emailChanged();
}

void ResetPasswordScreenState::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

bool ResetPasswordScreenState::validate()
{
    // An empty message means the e-mail passed; emailErrorChanged fires only when the text
    // differs.
    const QString error = forms::emailMessage(m_email);
    if (error != m_emailError) {
        m_emailError = error;
        Q_EMIT emailErrorChanged();
    }
    return m_emailError.isEmpty();
}

void ResetPasswordScreenState::resetPassword()
{
    // The empty callback only ties the task to this object as context; all results come out
    // through signals.
    QCoro::connect(resetPasswordTask(), this, [] {});
}

QCoro::Task<> ResetPasswordScreenState::resetPasswordTask()
{
    // An invalid e-mail shows its error and sends nothing.
    if (m_busy || !validate())
        co_return;
    QPointer<ResetPasswordScreenState> self(this);
    setBusy(true);
    QString failure;
    try {
        AppServices *services = AppServices::instance();
        if (!services || !services->auth())
            throw std::runtime_error("the account client is not set up");
        // Leading and trailing blanks typed into the field are not sent.
        co_await services->auth()->sendPasswordReset(m_email.trimmed());
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // If the form was destroyed during the request, nothing more is touched.
    if (!self)
        co_return;
    setBusy(false);
    if (!failure.isEmpty()) {
        debugLine(failure);
        Q_EMIT message(forms::resetFailureMessage(failure), true);
        co_return;
    }
    Q_EMIT message(forms::resetSentMessage(), false);
    Q_EMIT done();
}

} // namespace lyra
