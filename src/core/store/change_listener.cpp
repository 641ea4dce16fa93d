#include "core/store/change_listener.h"

#include "core/store/box.h"

#include <QMetaMethod>

namespace lyra::store {

ChangeListener::ChangeListener(Box *box)
    : QObject(box)
    , m_box(box)
{
}

void ChangeListener::connectNotify(const QMetaMethod &signal)
{
    if (signal == QMetaMethod::fromSignal(&ChangeListener::changed))
        updateSubscription();
}

void ChangeListener::disconnectNotify(const QMetaMethod &signal)
{
    // An invalid method means "everything was disconnected".
    if (!signal.isValid() || signal == QMetaMethod::fromSignal(&ChangeListener::changed))
        updateSubscription();
}

void ChangeListener::updateSubscription()
{
    const bool wanted = isSignalConnected(QMetaMethod::fromSignal(&ChangeListener::changed));
    if (wanted && !m_subscription) {
        m_subscription = connect(m_box, &Box::entryChanged, this, [this] { emit changed(); });
    } else if (!wanted && m_subscription) {
        disconnect(m_subscription);
        m_subscription = {};
    }
}

} // namespace lyra::store
