// lyra words N: the rouble words of a whole number.

#include "command.h"

#include "core/utilities/numeric_to_words.h"

#include <QRegularExpression>

#include <stdexcept>

namespace lyra::cli {
namespace {

int runWords(const QStringList &args)
{
    if (args.size() != 1) {
        err(QStringLiteral("usage: lyra words N"));
        return Usage;
    }
    const QString &text = args.first();
    // Only an optional minus and digits are accepted, so "+5", " 5" and "1.0" give BadInput.
    static const QRegularExpression whole(QStringLiteral("^-?[0-9]+$"));
    if (!whole.match(text).hasMatch()) {
        err(QStringLiteral("not a whole number: ") + text);
        return BadInput;
    }
    // Since the pattern matched, toLongLong fails only on overflow, for example for
    // 9223372036854775808.
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    try {
        if (!ok) // beyond 64 bits, so surely beyond the words
            throw std::out_of_range("number out of range for words: " + text.toStdString());
        // numToWords may throw out_of_range for values it cannot name; that is reported the same
        // way as overflow.
        out(numToWords(n));
    } catch (const std::out_of_range &e) {
        err(QString::fromStdString(e.what()));
        return BadInput;
    }
    return Done;
}

const CommandRegistration registration(QStringLiteral("words"), QStringLiteral("words N"), runWords);

} // namespace
} // namespace lyra::cli
