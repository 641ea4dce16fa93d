/*
 * Drives a live QML window the way a user would. It finds items by object name in a depth-first
 * walk under the window's content item, and sends synthetic mouse and key events straight to the
 * window with sendEvent. Its coroutine waits poll a condition every 20 ms while the event loop
 * keeps running. find is built on findAll and collect, waitFor and waitForSettled are built on
 * waitUntil, and isSettled looks at an item's ancestors. The window is held through a QPointer, so
 * once it is gone the calls do nothing or return null or an empty image.
 */
#include "ui_driver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QCoroTimer>

#include <atomic>
#include <memory>

namespace lyra {

UiDriver::UiDriver(QQuickWindow *window)
    : m_window(window)
{
}

// Items are visited pre-order, each before its children and siblings in childItems order, so found
// lists outer matches before nested ones. A null item ends the branch.
void UiDriver::collect(QQuickItem *item, const QString &name, QList<QQuickItem *> &found) const
{
    if (!item)
        return;
    if (item->objectName() == name)
        found.append(item);
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        collect(child, name, found);
}

QList<QQuickItem *> UiDriver::findAll(const QString &objectName, QQuickItem *within) const
{
    QList<QQuickItem *> found;
    // With no within and no window the root is null, and the result is an empty list.
    QQuickItem *root = within ? within : (m_window ? m_window->contentItem() : nullptr);
    collect(root, objectName, found);
    return found;
}

QQuickItem *UiDriver::find(const QString &objectName, QQuickItem *within) const
{
    const QList<QQuickItem *> all = findAll(objectName, within);
    // The first visible match in search order wins. Only when every match is hidden does the first
    // hidden one come back. For example, [hidden A, visible B] gives B, and null comes only from
    // an empty search.
    for (QQuickItem *item : all) {
        if (item->isVisible())
            return item;
    }
    return all.isEmpty() ? nullptr : all.first();
}

QCoro::Task<bool> UiDriver::waitUntil(std::function<bool()> condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before any wait, so one that already holds returns true without
    // yielding. A timeout can overrun by up to one 20 ms round plus the condition's own cost.
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            co_return false;
        // A fresh single-shot timer each round, awaited so that rendering and bindings progress
        // between checks.
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(20);
        co_await timer;
    }
    co_return true;
}

QCoro::Task<QQuickItem *> UiDriver::waitFor(QString objectName, int timeoutMs)
{
    QQuickItem *found = nullptr;
    co_await waitUntil(
        [&] {
            found = find(objectName);
            return found && found->isVisible();
        },
        timeoutMs);
    // On timeout, found holds the match from the last failed poll, which may be hidden, so
    // visibility is tested again instead of being trusted.
    co_return found && found->isVisible() ? found : nullptr;
}

bool UiDriver::isSettled(const QQuickItem *item)
{
    // Every ancestor up to the root is checked. Items lacking these properties read an invalid
    // QVariant, which converts to false, so only items marked as navigators count.
    for (const QQuickItem *p = item; p; p = p->parentItem()) {
        if (p->property("lyraNavigator").toBool() && p->property("busy").toBool())
            return false;
    }
    return true;
}

QCoro::Task<QQuickItem *> UiDriver::waitForSettled(QString objectName, int timeoutMs)
{
    QQuickItem *found = nullptr;
    std::function<bool()> ready = [&] {
        found = find(objectName);
        return found && found->isVisible() && isSettled(found);
    };
    // Here the wait's result decides, so a timeout gives null even when the last poll had found a
    // hidden or busy item.
    const bool ok = co_await waitUntil(ready, timeoutMs);
    co_return ok ? found : nullptr;
}

QCoro::Task<> UiDriver::nextFrame(int timeoutMs)
{
    if (!m_window)
        co_return;
    // The render thread may emit the signal.
    auto swapped = std::make_shared<std::atomic_bool>(false);
    // DirectConnection runs the lambda on whichever thread emits, without needing an event loop on
    // that thread.
    const QMetaObject::Connection connection = QObject::connect(
        m_window, &QQuickWindow::frameSwapped, m_window, [swapped] { *swapped = true; }, Qt::DirectConnection);
    // Requests a frame, because an idle window might never swap and the wait would then always run
    // to its timeout.
    m_window->update();
    std::function<bool()> drawn = [swapped] { return swapped->load(); };
    // A timeout is not reported; the caller resumes either way.
    co_await waitUntil(drawn, timeoutMs);
    // Disconnected so that later frames stop writing to the flag.
    QObject::disconnect(connection);
}

QCoro::Task<> UiDriver::pause(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

void UiDriver::click(QQuickItem *item)
{
    if (!item || !m_window)
        return;
    // The centre is in item coordinates, for example (50, 20) for a 100×40 item, then mapped to
    // scene and screen coordinates.
    const QPointF local(item->width() / 2, item->height() / 2);
    const QPointF scene = item->mapToScene(local);
    const QPointF global = m_window->mapToGlobal(scene.toPoint());
    // The pointer moves there first, as a real one would: hover leaves the
    // item it was over before.
    QMouseEvent move(QEvent::MouseMove, scene, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window, &move);
    // The press carries LeftButton as both button and held buttons. The release lists no held
    // buttons. sendEvent is synchronous, so the click has been delivered when this returns.
    QMouseEvent press(QEvent::MouseButtonPress, scene, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, scene, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window, &release);
}

void UiDriver::type(QQuickItem *input, const QString &text)
{
    if (!input || !m_window)
        return;
    // Focus comes first, because key events go to the window, which hands them to its active focus
    // item.
    input->forceActiveFocus();
    // Select what the field holds, so the typed text replaces it.
    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(m_window, &selectAll);
    QKeyEvent selectAllRelease(QEvent::KeyRelease, Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(m_window, &selectAllRelease);
    for (const QChar c : text) {
        // Key code 0 with the character as text, so each character is inserted as typed text. "ab"
        // sends four events.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(m_window, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(m_window, &release);
    }
}

QCoro::Task<> UiDriver::dragX(QPointF from, qreal dx, int steps)
{
    if (!m_window)
        co_return;
    // Moves name no button but list LeftButton as held, which is what a drag looks like to an
    // item.
    auto send = [this](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, m_window->mapToGlobal(at.toPoint()), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    // Step i goes to dx·i/steps. For dx 120 and 12 steps that is 10 px per step, ending exactly at
    // dx after about 12×16 ms. With steps of 0 or less, only the press and the release are sent.
    for (int i = 1; i <= steps; ++i) {
        co_await pause(16);
        send(QEvent::MouseMove, from + QPointF(dx * i / steps, 0), Qt::LeftButton);
    }
    send(QEvent::MouseButtonRelease, from + QPointF(dx, 0), Qt::NoButton);
}

QImage UiDriver::grab() const
{
    // An empty image once the window is gone.
    return m_window ? m_window->grabWindow() : QImage();
}

} // namespace lyra
