/*
 * Turns the account forms' field checks and the auth service's error texts into the Russian
 * messages shown to the user. Field checks return an empty string when the field is acceptable.
 * The failure functions compare the whole error text against known codes and otherwise fall back
 * to one generic message.
 */
#include "forms/form_rules.h"

#include "forms/email_validator.h"

namespace lyra::forms {

namespace {
QString unknownFailure()
{
    return QStringLiteral("Неизвестная ошибка! Попробуйте еще раз или обратитесь в поддержку.");
}
} // namespace

QString emailMessage(const QString &text)
{
    return isValidEmail(text) ? QString() : QStringLiteral("Введите правильный Email");
}

QString passwordMessage(const QString &text)
{
    // length() counts UTF-16 units, so a character outside the Basic Multilingual Plane counts as
    // two toward the six.
    return text.length() < 6 ? QStringLiteral("Минимум 6 символов") : QString();
}

QString signInFailureMessage(const QString &errorText)
{
    // With e-mail enumeration protection on, the service answers
    // INVALID_LOGIN_CREDENTIALS for both of the other two.
    if (errorText == QLatin1String("AuthException: EMAIL_NOT_FOUND")
        || errorText == QLatin1String("AuthException: INVALID_PASSWORD")
        || errorText == QLatin1String("AuthException: INVALID_LOGIN_CREDENTIALS"))
        return QStringLiteral("Неправильный email или пароль. Повторите попытку");
    // Any other text, empty included, gets the generic message.
    return unknownFailure();
}

QString signUpFailureMessage(const QString &errorText)
{
    // Only the exact text matches; an added prefix or detail gives the generic message.
    if (errorText == QLatin1String("AuthException: EMAIL_EXISTS"))
        return QStringLiteral("Такой Email уже используется, повторите попытку с использованием другого Email");
    return unknownFailure();
}

QString resetFailureMessage(const QString &errorText)
{
    // EMAIL_NOT_FOUND is the only code with a message of its own in the reset form.
    if (errorText == QLatin1String("AuthException: EMAIL_NOT_FOUND"))
        return QStringLiteral("Такой email незарегистрирован!");
    return unknownFailure();
}

QString passwordsDifferMessage()
{
    return QStringLiteral("Пароли должны совпадать");
}

QString resetSentMessage()
{
    return QStringLiteral("Сброс пароля осуществен. Проверьте почту");
}

QString accountDocumentFailedMessage()
{
    return QStringLiteral("Аккаунт создан, но его данные не сохранены. Обратитесь в поддержку.");
}

} // namespace lyra::forms
