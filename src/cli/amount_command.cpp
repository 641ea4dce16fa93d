// lyra amount X: the amount text of a number.

#include "command.h"

#include "core/utilities/amount.h"

#include <stdexcept>

namespace lyra::cli {
namespace {

int runAmount(const QStringList &args)
{
    if (args.size() != 1) {
        err(QStringLiteral("usage: lyra amount X"));
        return Usage;
    }
    // Text that parseDecimal cannot read ends as BadInput before any formatting.
    const std::optional<double> value = parseDecimal(args.first());
    if (!value) {
        err(QStringLiteral("not a number: ") + args.first());
        return BadInput;
    }
    // amountText may throw out_of_range for values it cannot write; that gives the same exit
    // status as unreadable input.
    try {
        out(amountText(*value));
    } catch (const std::out_of_range &e) {
        err(QString::fromStdString(e.what()));
        return BadInput;
    }
    return Done;
}

const CommandRegistration registration(QStringLiteral("amount"), QStringLiteral("amount X"), runAmount);

} // namespace
} // namespace lyra::cli
