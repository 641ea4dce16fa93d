/*
 * Entry point of the lyra tool. Command files fill a registry through static CommandRegistration
 * objects, and main picks a command by the first argument and hands it the rest. out and err write
 * raw UTF-8 plus a newline to the standard streams.
 */
#include "command.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

#include <cstdio>

namespace lyra::cli {

// A function-local static is built on first use, so registrations running from other files' static
// initialisers can append safely whichever file initialises first. The order of entries follows
// that initialisation order.
static QList<Command> &registry()
{
    static QList<Command> list;
    return list;
}

CommandRegistration::CommandRegistration(const QString &name, const QString &usage, CommandFn run)
{
    registry().append({name, usage, std::move(run)});
}

const QList<Command> &commands()
{
    return registry();
}

void out(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, bytes.size(), stdout);
    std::fputc('\n', stdout);
}

void err(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, bytes.size(), stderr);
    std::fputc('\n', stderr);
}

// Multi-line usages are split, and each form gets its own line after "  lyra ".
static int usage()
{
    err(QStringLiteral("usage:"));
    for (const Command &c : commands())
        for (const QString &line : c.usage.split(QLatin1Char('\n')))
            err(QStringLiteral("  lyra ") + line);
    err(QStringLiteral("  lyra --version"));
    return Usage;
}

} // namespace lyra::cli

int main(int argc, char **argv)
{
    using namespace lyra::cli;
    // Drawing a document needs a GUI application; every other command stays
    // headless. Without a display the offscreen platform draws as well.
    const bool draws = argc > 1 && qstrcmp(argv[1], "invoice") == 0;
    std::unique_ptr<QCoreApplication> application;
    if (draws) {
        // Falls back to offscreen only when no platform is set and neither an X11 nor a Wayland
        // display is present.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
            && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication &app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("lyra"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LYRA_VERSION));

    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString name = args.takeFirst();
    // --version and --help count only as the first argument. After a command name they are passed
    // to the command.
    if (name == QLatin1String("--version")) {
        out(QStringLiteral("lyra ") + QStringLiteral(LYRA_VERSION));
        return Done;
    }
    if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
        // Help prints to standard error like a usage error, but exits with Done.
        usage();
        return Done;
    }
    // If two commands share a name, the first registered wins.
    for (const Command &c : commands()) {
        if (c.name == name)
            return c.run(args);
    }
    err(QStringLiteral("unknown command: ") + name);
    return usage();
}
