#pragma once
// A listenable for a box: changed() fires once per change event of the box,
// without arguments. It subscribes to the box's events only while something
// is connected to changed().

#include <QObject>

namespace lyra::store {

class Box;

class ChangeListener : public QObject {
    Q_OBJECT
public:
    explicit ChangeListener(Box *box);
    bool isSubscribed() const { return bool(m_subscription); }

signals:
    void changed();

protected:
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;

private:
    void updateSubscription();

    Box *m_box;
    int m_listeners = 0;
    QMetaObject::Connection m_subscription;
};

} // namespace lyra::store
