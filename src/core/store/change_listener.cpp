/*
 * Counts connections to changed() and keeps one connection to the box's entryChanged only while
 * that count is above zero. connectNotify raises the count and updates at once; disconnectNotify
 * lowers it and leaves the update to the event loop.
 */
#include "core/store/change_listener.h"

#include "core/store/box.h"

#include <QMetaMethod>

#include <algorithm>

namespace lyra::store {

ChangeListener::ChangeListener(Box *box)
    : QObject(box)
    , m_box(box)
{
}

void ChangeListener::connectNotify(const QMetaMethod &signal)
{
    if (signal == QMetaMethod::fromSignal(&ChangeListener::changed)) {
        ++m_listeners;
        updateSubscription();
    }
}

void ChangeListener::disconnectNotify(const QMetaMethod &signal)
{
    // An invalid method means "everything was disconnected".
    if (!signal.isValid())
        m_listeners = 0;
    else if (signal == QMetaMethod::fromSignal(&ChangeListener::changed))
        m_listeners = std::max(0, m_listeners - 1);
    else
        return;
    // Qt holds its connection lock here: unsubscribe from the event loop.
    QMetaObject::invokeMethod(this, &ChangeListener::updateSubscription, Qt::QueuedConnection);
}

void ChangeListener::updateSubscription()
{
    if (m_listeners > 0 && !m_subscription) {
        m_subscription = connect(m_box, &Box::entryChanged, this, [this] { emit changed(); });
    } else if (m_listeners == 0 && m_subscription) {
        disconnect(m_subscription);
        m_subscription = {};
    }
}

} // namespace lyra::store
