#pragma once
// The e-mail address rule of the account forms, as a small parser over the
// text exactly as typed (no trimming).

#include <QString>

namespace lyra {

bool isValidEmail(const QString &text);

} // namespace lyra
