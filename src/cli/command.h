#pragma once
// Each `lyra` sub-command lives in its own file and registers itself here, so
// adding a command never touches the dispatcher.

#include <QStringList>

#include <functional>

namespace lyra::cli {

// Exit statuses of the tool.
enum Exit : int {
    Done = 0,
    Usage = 1,
    BadInput = 2,
    Refused = 3,
    Network = 4,
};

// A command receives its arguments after its own name ("lyra box dump F" gives
// {"dump", "F"} to "box") and returns an exit status. It runs inside a
// QCoreApplication; commands that need the event loop start one themselves.
using CommandFn = std::function<int(const QStringList &args)>;

struct Command {
    QString name;
    QString usage; // one line per form, without the leading "lyra "
    CommandFn run;
};

class CommandRegistration {
public:
    CommandRegistration(const QString &name, const QString &usage, CommandFn run);
};

const QList<Command> &commands();

// Plain UTF-8 output without Qt's debug decorations.
void out(const QString &text);
void err(const QString &text);

} // namespace lyra::cli
