/*
 * Holds the sign-up form: e-mail, password, repeated password, a shared hidden flag and one error
 * text per field. Editing a password field rechecks that field at once; validate() rechecks all
 * three. signUpTask creates the account, then writes its account document. Busy blocks re-entry,
 * and message() or done() reports the outcome.
 */
#include "screens/signup_screen.h"

#include "app_services.h"
#include "cloud/auth_client.h"
#include "core/utilities/debug_log.h"
#include "forms/form_rules.h"

#include <QPointer>

namespace lyra {

SignUpScreenState::SignUpScreenState(QObject *parent)
    : QObject(parent)
{
}

void SignUpScreenState::setEmail(const QString &email)
{
    if (m_email == email)
        return;
    m_email = email;
    Q_EMIT emailChanged();
}

void SignUpScreenState::setPassword(const QString &password)
{
    // A password edit refreshes only its own error; the other two errors are passed through
    // unchanged.
    m_passwordEdited = true;
    if (m_password != password) {
        m_password = password;
        Q_EMIT passwordChanged();
    }
    setErrors(m_emailError, forms::passwordMessage(m_password), m_repeatPasswordError);
}

void SignUpScreenState::setRepeatPassword(const QString &password)
{
    m_repeatEdited = true;
    if (m_repeatPassword != password) {
        m_repeatPassword = password;
        Q_EMIT repeatPasswordChanged();
    }
    // The repeated field is checked with the same password rule; whether the two match is checked
    // only when signing up.
    setErrors(m_emailError, m_passwordError, forms::passwordMessage(m_repeatPassword));
}

void SignUpScreenState::setPasswordHidden(bool hidden)
{
    if (m_passwordHidden == hidden)
        return;
    m_passwordHidden = hidden;
    Q_EMIT passwordHiddenChanged();
}

// One errorsChanged covers all three error texts, and it fires only if at least one of them
// differs.
void SignUpScreenState::setErrors(const QString &email, const QString &password, const QString &repeat)
{
    if (m_emailError == email && m_passwordError == password && m_repeatPasswordError == repeat)
        return;
    m_emailError = email;
    m_passwordError = password;
    m_repeatPasswordError = repeat;
    Q_EMIT errorsChanged();
}

void SignUpScreenState::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

bool SignUpScreenState::validate()
{
    setErrors(forms::emailMessage(m_email), forms::passwordMessage(m_password),
              forms::passwordMessage(m_repeatPassword));
    return m_emailError.isEmpty() && m_passwordError.isEmpty() && m_repeatPasswordError.isEmpty();
}

void SignUpScreenState::signUp()
{
    QCoro::connect(signUpTask(), this, [] {});
}

QCoro::Task<> SignUpScreenState::signUpTask()
{
    if (m_busy)
        co_return;
    // The trimmed copies are what gets sent; validate() checks the fields as typed.
    const QString email = m_email.trimmed();
    const QString password = m_password.trimmed();
    if (!validate())
        co_return;
    // Compared as typed: a trailing blank in only one of them is a difference.
    if (m_password != m_repeatPassword) {
        Q_EMIT message(forms::passwordsDifferMessage(), true);
        co_return;
    }

    QPointer<SignUpScreenState> self(this);
    setBusy(true);
    // Looked up once here and reused for the account document write after the first await.
    AppServices *services = AppServices::instance();
    QString failure;
    try {
        if (!services || !services->auth())
            throw std::runtime_error("the account client is not set up");
        co_await services->auth()->signUp(email, password);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // A busy flag or message is set only while the form still exists.
    if (!failure.isEmpty()) {
        debugLine(failure);
        if (self) {
            setBusy(false);
            Q_EMIT message(forms::signUpFailureMessage(failure), true);
        }
        co_return;
    }

    // The account exists now; without its document it would have no role
    // and no invoice list, so the write is awaited and its failure shown.
    QString documentFailure;
    try {
        // The uid comes from the account client's current user right after sign-up, so the
        // document is written for the new account.
        const QString uid = services->auth()->currentUser().uid;
        co_await services->createAccountDocument(uid, email);
    } catch (const std::exception &error) {
        documentFailure = QString::fromUtf8(error.what());
    }
    if (!documentFailure.isEmpty()) {
        // Logged as critical, not as a debug line, since the account now exists without its
        // document.
        qCCritical(lcApp).noquote() << "account document not written:" << documentFailure;
        if (self) {
            setBusy(false);
            Q_EMIT message(forms::accountDocumentFailedMessage(), true);
        }
        co_return;
    }
    debugLine(email);
    debugLine(QStringLiteral("customer"));
    // The debug lines above are written even if the form is gone; busy and done() wait for it to
    // exist.
    if (!self)
        co_return;
    setBusy(false);
    Q_EMIT done();
}

} // namespace lyra
