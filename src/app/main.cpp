#include "app_services.h"
#include "cloud/settings.h"
#include "core/utilities/debug_log.h"
#include "startup.h"
#include "tour/tour.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

#include <memory>

Q_IMPORT_QML_PLUGIN(Lyra_AppPlugin)

namespace {

// Everything after start-up: the QML view and the options that drive it
// without a user (a picture of the first screen, the screenshot tour).
QCoro::Task<> showRoot(lyra::AppServices &services, QQmlApplicationEngine &engine,
                       const QCommandLineParser &parser)
{
    try {
        co_await lyra::Startup(services).run();
    } catch (const std::exception &error) {
        qCCritical(lcApp).noquote() << "start-up failed:" << error.what();
        QCoreApplication::exit(2);
        co_return;
    }

    engine.load(QUrl(QStringLiteral("qrc:/Lyra/App/Main.qml")));
    auto *window = engine.rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window) {
        qCCritical(lcApp) << "the main view did not load";
        QCoreApplication::exit(2);
        co_return;
    }

    if (parser.isSet(QStringLiteral("tour"))) {
        lyra::tour::Tour tour(window, parser.value(QStringLiteral("tour")), services.shell());
        co_await tour.ui().pause(500);
        const int failures = co_await tour.run();
        QCoreApplication::exit(failures == 0 ? 0 : 1);
        co_return;
    }

    const int quitAfter = parser.value(QStringLiteral("quit-after")).toInt();
    if (parser.isSet(QStringLiteral("quit-after"))) {
        const QString shot = parser.value(QStringLiteral("screenshot"));
        QTimer::singleShot(quitAfter, window, [window, shot] {
            if (!shot.isEmpty()) {
                QDir().mkpath(QFileInfo(shot).absolutePath());
                if (!window->grabWindow().save(shot)) {
                    qCCritical(lcApp).noquote() << "cannot write" << shot;
                    QCoreApplication::exit(1);
                    return;
                }
            }
            QCoreApplication::exit(0);
        });
    }
}

} // namespace

int main(int argc, char **argv)
{
#if !defined(Q_OS_WIN)
    // Qt 6.4's threaded render loop crashes at exit (a FreeType face released
    // in the render thread's font cache) once a PDF has been shown: draw on
    // the main thread unless the user chose otherwise.
    if (qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "basic");
#endif
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("lyra-order"));
    QGuiApplication::setOrganizationName(QStringLiteral("Lyra"));
    QGuiApplication::setApplicationVersion(QStringLiteral(LYRA_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Lyra Order, the ordering client."));
    parser.addHelpOption();
    parser.addVersionOption();
    lyra::Settings::addOptions(parser);
    parser.addOption({QStringLiteral("screenshot"),
                      QStringLiteral("With --quit-after: save a picture of the window to FILE first."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("quit-after"), QStringLiteral("Quit MS milliseconds after the view shows."),
                      QStringLiteral("MS")});
    parser.addOption({QStringLiteral("tour"),
                      QStringLiteral("Run the screenshot tour against the demo accounts, saving pictures in DIR."),
                      QStringLiteral("DIR")});
    parser.process(app);

    QString problem;
    const lyra::Settings settings = lyra::Settings::load(parser, &problem);
    if (!problem.isEmpty()) {
        qCCritical(lcApp).noquote() << problem;
        return 1;
    }
    if (parser.isSet(QStringLiteral("quit-after"))) {
        bool ok = false;
        parser.value(QStringLiteral("quit-after")).toInt(&ok);
        if (!ok) {
            qCCritical(lcApp) << "--quit-after needs a number of milliseconds";
            return 1;
        }
    }

    QQuickStyle::setStyle(QStringLiteral("Material"));
    const QStringList families = QFontDatabase::families();
    if (families.contains(QStringLiteral("Liberation Sans")))
        QGuiApplication::setFont(QFont(QStringLiteral("Liberation Sans")));

    lyra::AppServices services(settings);
    qmlRegisterSingletonInstance("Lyra.App", 1, 0, "Services", &services);
    QQmlApplicationEngine engine;
    // The module is compiled in: find its qmldir in the resources, not beside
    // the program (an installed program has none there).
    engine.addImportPath(QStringLiteral("qrc:/"));

    // Started inside the event loop, so that a failing step can end it.
    std::unique_ptr<QCoro::Task<>> running;
    QTimer::singleShot(0, &app, [&] { running = std::make_unique<QCoro::Task<>>(showRoot(services, engine, parser)); });
    return app.exec();
}
