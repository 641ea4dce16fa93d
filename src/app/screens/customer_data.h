#pragma once
// The buyer's details screen: the form, its validation and the issue of the
// invoice-offer (document, filing, entry in the account). CustomerData.qml
// binds to it.

#include "screens/order_services.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace lyra {

class CustomerDataState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    // Handed over by the cart screen.
    Q_PROPERTY(QString totalText READ totalText WRITE setTotalText NOTIFY inputsChanged)
    Q_PROPERTY(QString deliveryText READ deliveryText WRITE setDeliveryText NOTIFY inputsChanged)
    Q_PROPERTY(QString deliveryCostText READ deliveryCostText WRITE setDeliveryCostText NOTIFY inputsChanged)
    Q_PROPERTY(int couponPercent READ couponPercent WRITE setCouponPercent NOTIFY inputsChanged)

    // The form.
    Q_PROPERTY(bool individual READ individual WRITE setIndividual NOTIFY individualChanged)
    Q_PROPERTY(QString buyer READ buyer WRITE setBuyer NOTIFY formChanged)
    Q_PROPERTY(QString inn READ inn WRITE setInn NOTIFY formChanged)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY formChanged)
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY formChanged)

    // Results.
    Q_PROPERTY(bool buyerError READ buyerError NOTIFY errorsChanged)
    Q_PROPERTY(bool innError READ innError NOTIFY errorsChanged)
    Q_PROPERTY(bool addressError READ addressError NOTIFY errorsChanged)
    Q_PROPERTY(bool phoneError READ phoneError NOTIFY errorsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    explicit CustomerDataState(QObject *parent = nullptr);
    CustomerDataState(const OrderServices &services, QObject *parent = nullptr);

    QString totalText() const { return m_totalText; }
    void setTotalText(const QString &text);
    QString deliveryText() const { return m_deliveryText; }
    void setDeliveryText(const QString &text);
    QString deliveryCostText() const { return m_deliveryCostText; }
    void setDeliveryCostText(const QString &text);
    int couponPercent() const { return m_couponPercent; }
    void setCouponPercent(int percent);

    bool individual() const { return m_individual; }
    void setIndividual(bool individual);
    QString buyer() const { return m_buyer; }
    void setBuyer(const QString &text);
    QString inn() const { return m_inn; }
    void setInn(const QString &text);
    QString address() const { return m_address; }
    void setAddress(const QString &text);
    QString phone() const { return m_phone; }
    void setPhone(const QString &text);

    bool buyerError() const { return m_errors[0]; }
    bool innError() const { return m_errors[1]; }
    bool addressError() const { return m_errors[2]; }
    bool phoneError() const { return m_errors[3]; }
    bool busy() const { return m_busy; }
    QString errorText() const { return m_errorText; }

    // Validates the form (errors under the empty fields); true when all four
    // fields hold text.
    Q_INVOKABLE bool validate();
    // Starts an issue unless one runs or the form is incomplete.
    Q_INVOKABLE void issue();
    // The issue itself: validation, the document's texts, the document and its
    // entry in the account. Emits issued() or failed(); never throws.
    QCoro::Task<> issueInvoice();

    // The document's texts from the form, the inputs and the cart.
    QCoro::Task<InvoiceArguments> invoiceArguments();

    void classBegin() override {}
    void componentComplete() override {}

signals:
    void inputsChanged();
    void individualChanged();
    void formChanged();
    void errorsChanged();
    void busyChanged();
    void errorTextChanged();
    // The invoice is stored and registered; message for a green notice.
    void issued(const QString &message, const QString &url);
    // The issue stopped; message for a red notice.
    void failed(const QString &message);

private:
    void setBusy(bool busy);
    void setErrorText(const QString &text);

    OrderServices m_services;
    QString m_totalText;
    QString m_deliveryText;
    QString m_deliveryCostText;
    int m_couponPercent = 0;
    bool m_individual = false; // "ИП/ЮР лицо" at first
    QString m_buyer;
    QString m_inn;
    QString m_address;
    QString m_phone;
    bool m_errors[4] = {false, false, false, false};
    bool m_busy = false;
    QString m_errorText;
};

} // namespace lyra
