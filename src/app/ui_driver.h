#pragma once
// Drives the running QML like a user: finds items by object name, clicks,
// types and waits. The screenshot tour and the GUI tests share it.

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include <functional>

namespace lyra {

class UiDriver {
public:
    explicit UiDriver(QQuickWindow *window);

    QQuickWindow *window() const { return m_window; }

    // The first item with this object name below within (the window's content
    // when null), searched depth first; visible ones win over hidden ones.
    QQuickItem *find(const QString &objectName, QQuickItem *within = nullptr) const;
    // Every item with this object name.
    QList<QQuickItem *> findAll(const QString &objectName, QQuickItem *within = nullptr) const;

    // Waits until condition holds; false after timeoutMs.
    QCoro::Task<bool> waitUntil(std::function<bool()> condition, int timeoutMs = 5000);
    // Waits for a visible item with this name; null after timeoutMs.
    QCoro::Task<QQuickItem *> waitFor(QString objectName, int timeoutMs = 5000);
    // True when no navigator holding the item is sliding a page in or out:
    // a navigator ignores input meanwhile, so a click would be lost.
    static bool isSettled(const QQuickItem *item);
    // Waits for a visible, settled item with this name; null after timeoutMs.
    QCoro::Task<QQuickItem *> waitForSettled(QString objectName, int timeoutMs = 5000);
    QCoro::Task<> pause(int ms);
    // Waits until the window has drawn a frame, so that positioners and
    // layouts have placed items that changed since the last one.
    QCoro::Task<> nextFrame(int timeoutMs = 500);

    // A left click in the middle of the item.
    void click(QQuickItem *item);
    // Focuses the item and types the text as key presses, replacing what it holds.
    void type(QQuickItem *input, const QString &text);
    // Drags horizontally from a point of the window by dx pixels.
    QCoro::Task<> dragX(QPointF from, qreal dx, int steps = 12);

    QImage grab() const;

private:
    void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> &found) const;

    QPointer<QQuickWindow> m_window;
};

} // namespace lyra
