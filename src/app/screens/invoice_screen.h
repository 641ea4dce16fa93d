#pragma once
// The customer's invoice list: the signed-in user's invoices grouped by
// status (formed, paid, shipped). InvoiceScreen.qml binds to it.

#include "screens/invoice_services.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace lyra {

class InvoiceScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    // Set when the last load failed; the screen offers a retry.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // One map per row: heading ("" or the group's), name, address, deletable, status.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    explicit InvoiceScreenState(QObject *parent = nullptr);
    // For tests: services other than the program's; nothing loads until
    // componentComplete() or _getInvoicesList().
    explicit InvoiceScreenState(const InvoiceServices &services, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    int count() const { return m_count; }
    QString errorText() const { return m_errorText; }
    QVariantList rows() const;

    QStringList formedList() const { return m_formed; }
    QStringList paidList() const { return m_paid; }
    QStringList shippedList() const { return m_shipped; }

    // Loads the signed-in user's invoices; the newest load's result wins.
    QCoro::Task<> _getInvoicesList();
    // The viewer's return callback: reloads without waiting, showing the
    // progress indicator meanwhile.
    Q_INVOKABLE void _update();
    // After a failed load.
    Q_INVOKABLE void retry();
    // A row was built by the list.
    Q_INVOKABLE void rowBuilt();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void changed();

private:
    void render();
    void startLoad();

    InvoiceServices m_services;
    QStringList m_formed;
    QStringList m_paid;
    QStringList m_shipped;
    bool m_loading = true;
    int m_count = 0;
    QString m_errorText;
    quint64 m_generation = 0;
};

} // namespace lyra
