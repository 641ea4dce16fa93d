#pragma once
// The field rules and the failure messages shared by the account forms.

#include <QString>

namespace lyra::forms {

// "Введите правильный Email" unless the text, exactly as typed, is an address.
QString emailMessage(const QString &text);
// "Минимум 6 символов" for a text shorter than 6 characters.
QString passwordMessage(const QString &text);

// The message a refused or failed request of each form shows, chosen by the
// error's whole text.
QString signInFailureMessage(const QString &errorText);
QString signUpFailureMessage(const QString &errorText);
QString resetFailureMessage(const QString &errorText);

// Fixed texts.
QString passwordsDifferMessage();
QString resetSentMessage();
QString accountDocumentFailedMessage();

} // namespace lyra::forms
