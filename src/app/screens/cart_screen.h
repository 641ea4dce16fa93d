#pragma once
// The cart screen's state: the lines, the coupon and delivery choice, and the
// totals computed from the cart sum. CartScreen.qml binds to it.

#include "screens/cart_lines_model.h"
#include "screens/order_services.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace lyra {

class CartScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    // Inputs.
    Q_PROPERTY(bool delivery READ delivery WRITE setDelivery NOTIFY deliveryChanged)
    Q_PROPERTY(QString addressText READ addressText WRITE setAddressText NOTIFY addressTextChanged)
    Q_PROPERTY(bool addressFocused READ addressFocused WRITE setAddressFocused NOTIFY addressFocusedChanged)

    // Results.
    Q_PROPERTY(CartLinesModel *lines READ lines CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY emptyChanged)
    Q_PROPERTY(QString couponLabel READ couponLabel NOTIFY couponChanged)
    Q_PROPERTY(int couponPercent READ couponPercent NOTIFY couponChanged)
    Q_PROPERTY(QString couponRowText READ couponRowText NOTIFY couponChanged)
    Q_PROPERTY(QString deliveryText READ deliveryText NOTIFY totalsChanged)
    Q_PROPERTY(bool freeDelivery READ freeDelivery NOTIFY totalsChanged)
    Q_PROPERTY(bool showFreeDeliveryHint READ showFreeDeliveryHint NOTIFY totalsChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY totalsChanged)
    Q_PROPERTY(QString deliveryCostText READ deliveryCostText NOTIFY totalsChanged)
    Q_PROPERTY(QString deliveryDisplayText READ deliveryDisplayText NOTIFY totalsChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY signedInChanged)

public:
    explicit CartScreenState(QObject *parent = nullptr);
    // For tests: services other than the program's.
    CartScreenState(const OrderServices &services, QObject *parent = nullptr);

    bool delivery() const { return m_delivery; }
    void setDelivery(bool delivery);
    QString addressText() const { return m_addressText; }
    void setAddressText(const QString &text);
    bool addressFocused() const { return m_addressFocused; }
    void setAddressFocused(bool focused);

    CartLinesModel *lines() { return &m_lines; }
    bool empty() const { return m_lines.rowCount() == 0; }
    QString couponLabel() const { return m_couponLabel; }
    int couponPercent() const { return m_couponPercent; }
    QString couponRowText() const;
    QString deliveryText() const { return m_deliveryText; }
    bool freeDelivery() const { return m_freeDelivery; }
    bool showFreeDeliveryHint() const { return m_showFreeDeliveryHint; }
    QString totalText() const { return m_totalText; }
    // Handed on to the buyer's details: "0,00" or "1 000,00".
    QString deliveryCostText() const;
    // As the panel shows it: "0,00" or "1 000, 00".
    QString deliveryDisplayText() const;
    bool signedIn() const { return m_signedIn; }

    // The count of the line named so (the last one in box order), or "".
    Q_INVOKABLE QString getItemCount(const QString &nameFull) const;
    // Up to 99 / down to 1; the new count is saved to the box.
    Q_INVOKABLE void increment(const QString &nameFull);
    Q_INVOKABLE void decrement(const QString &nameFull);
    Q_INVOKABLE void removeAt(int position);
    Q_INVOKABLE void handleSwitch(const QString &label);
    Q_INVOKABLE void isRegistered();
    // totalText, deliveryText, deliveryCostText, couponPercent for the next page.
    Q_INVOKABLE QVariantMap customerDataArguments() const;

    // Recomputes the totals; the latest call's result wins.
    QCoro::Task<> updateItogo();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void deliveryChanged();
    void addressTextChanged();
    void addressFocusedChanged();
    void emptyChanged();
    void couponChanged();
    void totalsChanged();
    void signedInChanged();

private:
    void initialise();
    void cartChanged();
    void recompute();
    void changeCount(const QString &nameFull, int step);

    OrderServices m_services;
    bool m_initialised = false;
    QPointer<store::Box> m_box;
    CartLinesModel m_lines;

    bool m_delivery = false;
    QString m_addressText;
    bool m_addressFocused = false;
    QString m_couponLabel = QStringLiteral("Без купона");
    int m_couponPercent = 0;
    QString m_deliveryText;
    bool m_freeDelivery = false;
    bool m_showFreeDeliveryHint = true;
    QString m_totalText;
    bool m_signedIn = false;

    quint64 m_requested = 0; // totals computations started
    quint64 m_applied = 0;   // the newest one whose result is shown
    quint64 m_seenRevision = ~quint64(0);
};

} // namespace lyra
