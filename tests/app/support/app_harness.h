#pragma once
// Starts the app as main does, for GUI tests: a local cloud with its demo
// accounts on loopback, the services, the start-up steps, then Main.qml
// (or another QML file of the module). Every QML warning is collected, so a
// test can fail on any. One harness per test program (the services and the
// box store are process-wide).
//
//   AppHarness app;
//   QVERIFY2(app.start("desktop"), qPrintable(app.error()));
//   app.ui().click(app.ui().find("submit"));

#include "app_services.h"
#include "startup.h"
#include "ui_driver.h"

#include "coro_test.h"
#include "local_cloud.h"

#include <QMutex>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTest>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>

#include <memory>

Q_IMPORT_QML_PLUGIN(Lyra_AppPlugin)

namespace lyra::testing {

class AppHarness {
public:
    AppHarness() { current() = this; }
    ~AppHarness()
    {
        m_engine.reset();
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }

    // shell: "desktop" or "mobile". cloudArgs go to the local cloud.
    bool start(const QString &shell, const QStringList &cloudArgs = {QStringLiteral("--seed")})
    {
        QStandardPaths::setTestModeEnabled(true);
        QQuickStyle::setStyle(QStringLiteral("Material"));
        m_previous = qInstallMessageHandler(&AppHarness::handler);
        if (!m_documents.isValid())
            return fail(QStringLiteral("no temporary folder"));
        QString why;
        if (!m_cloud.start(cloudArgs, &why))
            return fail(why);

        Settings settings = Settings::defaults();
        settings.setBackend(m_cloud.url());
        settings.supplierUrl = m_cloud.url();
        settings.documentsDir = plannedDocumentsDir();
        settings.shell = shell;
        m_services = std::make_unique<AppServices>(settings);
        try {
            runTask(Startup(*m_services).run());
        } catch (const std::exception &error) {
            return fail(QStringLiteral("start-up: ") + QString::fromUtf8(error.what()));
        }
        qmlRegisterSingletonInstance("Lyra.App", 1, 0, "Services", m_services.get());
        return load(QUrl(QStringLiteral("qrc:/Lyra/App/Main.qml")));
    }

    bool load(const QUrl &url)
    {
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/"));
        m_engine->load(url);
        if (m_engine->rootObjects().isEmpty())
            return fail(QStringLiteral("the QML did not load: ") + m_warnings.join(u'\n'));
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
        if (!m_window)
            return fail(QStringLiteral("the root is not a window"));
        m_ui = std::make_unique<UiDriver>(m_window);
        return QTest::qWaitForWindowExposed(m_window) || fail(QStringLiteral("the window was not shown"));
    }

    QString error() const { return m_error; }
    AppServices *services() const { return m_services.get(); }
    QQuickWindow *window() const { return m_window; }
    QObject *root() const { return m_window; }
    UiDriver &ui() { return *m_ui; }
    LocalCloud &cloud() { return m_cloud; }
    QString documentsDir() const { return m_services->settings().documentsDir; }
    // Where start() will keep the boxes, known before it runs, so that a
    // caller can lay stored data there first.
    QString plannedDocumentsDir() const { return m_documents.filePath(QStringLiteral("Documents")); }

    // QML and JavaScript warnings since start (or the last clear).
    QStringList qmlWarnings() const
    {
        QMutexLocker lock(&m_mutex);
        return m_warnings;
    }
    void clearWarnings()
    {
        QMutexLocker lock(&m_mutex);
        m_warnings.clear();
    }

    // Types the text into the visible form field "<name>Input" below within.
    void typeInto(const QString &field, const QString &text, QQuickItem *within = nullptr)
    {
        QQuickItem *input = settled(field + QStringLiteral("Input"), within);
        QVERIFY2(input, qPrintable(QStringLiteral("no field ") + field));
        m_ui->type(input, text);
    }
    // Clicks the visible item once no navigator around it is moving.
    void clickOn(const QString &name, QQuickItem *within = nullptr)
    {
        QQuickItem *item = settled(name, within);
        QVERIFY2(item, qPrintable(QStringLiteral("no visible ") + name));
        // Items that appeared since the last frame are placed only when the
        // next one is drawn; until then a click could land on one of them.
        runTask(m_ui->nextFrame());
        m_ui->click(item);
    }

    // The visible item once no navigator around it is moving (a navigator
    // ignores input while a page slides in or out); null after 5 s.
    QQuickItem *settled(const QString &name, QQuickItem *within = nullptr)
    {
        QPointer<QQuickItem> scope(within);
        auto ready = [&]() -> QQuickItem * {
            if (within && !scope)
                return nullptr;
            QQuickItem *item = m_ui->find(name, within);
            return item && item->isVisible() && UiDriver::isSettled(item) ? item : nullptr;
        };
        (void)QTest::qWaitFor([&] { return ready() != nullptr; }, 5000);
        return ready();
    }

    // Waits for a visible item.
    QQuickItem *waitFor(const QString &name, int timeoutMs = 10000)
    {
        return runTask(m_ui->waitFor(name, timeoutMs), timeoutMs + 5000);
    }

private:
    bool fail(const QString &why)
    {
        m_error = why;
        return false;
    }

    static AppHarness *&current()
    {
        static AppHarness *c = nullptr;
        return c;
    }
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        AppHarness *self = current();
        const QByteArray category(context.category ? context.category : "");
        const bool fromQml = category.startsWith("qml") || category.startsWith("js")
                             || category.startsWith("qt.qml") || message.contains(QLatin1String(".qml:"))
                             || message.contains(QLatin1String("qrc:/"));
        if (self && type >= QtWarningMsg && fromQml) {
            QMutexLocker lock(&self->m_mutex);
            self->m_warnings.append(message);
        }
        if (self && self->m_previous)
            self->m_previous(type, context, message);
    }

    QTemporaryDir m_documents;
    LocalCloud m_cloud;
    std::unique_ptr<AppServices> m_services;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    std::unique_ptr<UiDriver> m_ui;
    QString m_error;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_warnings;
};

} // namespace lyra::testing
