/*
 * Runs registered tour steps and offers them shared helpers. Each Registration object adds a named
 * step with its shell to one map when it is constructed. Tour::run walks that map in name order
 * and runs the steps for its own shell or for "any". It counts failures instead of stopping. grab,
 * need, clickOn and signIn build on the UI driver held in m_ui.
 */
#include "tour/tour.h"

#include "core/utilities/debug_log.h"

#include <QDir>
#include <QMap>

#include <stdexcept>

namespace lyra::tour {

namespace {
struct Step {
    QString shell;
    StepFunction run;
};

// A function-local static is built on first use, so Registration globals in other files can insert
// into it whatever their initialisation order.
QMap<QString, Step> &steps()
{
    static QMap<QString, Step> all;
    return all;
}
} // namespace

Registration::Registration(const char *name, const char *shell, StepFunction run)
{
    // QMap::insert replaces an entry of the same name, so a duplicate name keeps only the last
    // registration.
    steps().insert(QString::fromUtf8(name), Step{QString::fromUtf8(shell), std::move(run)});
}

Tour::Tour(QQuickWindow *window, const QString &outputDir, const QString &shell)
    : m_ui(window)
    , m_outputDir(outputDir)
    , m_shell(shell)
{
}

QCoro::Task<int> Tour::run()
{
    QDir().mkpath(m_outputDir);
    int failures = 0;
    for (auto it = steps().cbegin(); it != steps().cend(); ++it) {
        if (it->shell != m_shell && it->shell != QLatin1String("any"))
            continue;
        qCInfo(lcApp).noquote() << "tour step" << it.key();
        // A failing step is logged and counted, and the loop goes on to the next step; the total
        // becomes the result.
        try {
            co_await it->run(*this);
        } catch (const std::exception &error) {
            ++failures;
            qCCritical(lcApp).noquote() << "tour step" << it.key() << "failed:" << error.what();
        }
    }
    co_return failures;
}

QCoro::Task<> Tour::grab(QString name)
{
    // Pauses before capturing so the screen can settle.
    co_await m_ui.pause(700);
    // For example, outputDir "out", shell "mobile" and name "01-first-page" give
    // "out/mobile-01-first-page.png".
    const QString path = m_outputDir + QLatin1Char('/') + m_shell + QLatin1Char('-') + name + QStringLiteral(".png");
    if (!m_ui.grab().save(path))
        throw std::runtime_error("cannot write " + path.toStdString());
    qCInfo(lcApp).noquote() << "tour picture" << path;
}

QCoro::Task<QQuickItem *> Tour::need(QString objectName, int timeoutMs)
{
    QQuickItem *item = co_await m_ui.waitForSettled(objectName, timeoutMs);
    if (!item)
        throw std::runtime_error("no visible item " + objectName.toStdString());
    co_return item;
}

QCoro::Task<> Tour::clickOn(QString objectName)
{
    QQuickItem *item = co_await need(objectName);
    // Waits one frame so the item found by need is drawn before the click lands.
    co_await m_ui.nextFrame();
    m_ui.click(item);
    co_await m_ui.pause(100);
}

QCoro::Task<> Tour::signIn(QString email, QString password)
{
    QQuickItem *emailField = co_await need(QStringLiteral("emailInput"));
    m_ui.type(emailField, email);
    QQuickItem *passwordField = co_await need(QStringLiteral("passwordInput"));
    m_ui.type(passwordField, password);
    co_await clickOn(QStringLiteral("submit"));
}

} // namespace lyra::tour
