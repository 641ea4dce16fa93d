#include "cloud/settings.h"
#include "core/utilities/debug_log.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Lyra_AppPlugin)

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("lyra-order"));
    QGuiApplication::setOrganizationName(QStringLiteral("Lyra"));
    QGuiApplication::setApplicationVersion(QStringLiteral(LYRA_VERSION));

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    lyra::Settings::addOptions(parser);
    parser.process(app);

    QString problem;
    const lyra::Settings settings = lyra::Settings::load(parser, &problem);
    if (!problem.isEmpty()) {
        qCCritical(lcApp).noquote() << problem;
        return 1;
    }

    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/Lyra/App/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}
