#pragma once
// The management screen: the invoices of all accounts, one status at a time,
// grouped by the date that belongs to that status, newest first; marking an
// invoice paid or shipped. ManageInvoice.qml binds to it.

#include "screens/invoice_services.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <array>

namespace lyra {

class ManageInvoiceState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString selectedStatus READ selectedStatus NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // One map per shown record, sorted: heading ("" under the same date as
    // the row before), name, address, status, formed, paid, shipped.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    explicit ManageInvoiceState(QObject *parent = nullptr);
    // For tests: nothing loads until componentComplete() or _getInvoicesList().
    explicit ManageInvoiceState(const InvoiceServices &services, QObject *parent = nullptr);

    QString title() const { return m_title; }
    QString selectedStatus() const { return m_selected; }
    bool loading() const { return m_loading; }
    QString errorText() const { return m_errorText; }
    QVariantList rows() const { return m_rows; }
    QList<ManagementRecord> shownList() const { return m_shown; }

    // The neighbouring status: "push" forward, "pop" back; any other status
    // than the three gives "formed".
    static QString nextStatus(const QString &status, const QString &direction);
    // The date position of a status: 2 formed, 3 paid, 4 shipped.
    static int datePosition(const QString &status);
    static QString titleOf(const QString &status);

    // Loads every account's records and shows those of the selected status.
    QCoro::Task<> _getInvoicesList();
    // Selects the neighbouring status and reloads (without waiting).
    Q_INVOKABLE void changeScreen(const QString &direction);
    Q_INVOKABLE void retry();
    // The long-press sheet of the shown invoice with this address: name, the
    // three date texts with placeholders, status, buttonText, buttonActive.
    Q_INVOKABLE QVariantMap sheet(const QString &address) const;
    // The sheet's button: marks that invoice paid or shipped, then moves on
    // to the status it reached. Found by address, as a reload may have
    // reordered the list while the sheet was open.
    QCoro::Task<> _updateInvoiceStatus(QString address);
    Q_INVOKABLE void updateInvoiceStatus(const QString &address);

    void setToday(std::function<QDate()> today) { m_services.today = std::move(today); }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void changed();
    // A marking failed; message for the user.
    void actionFailed(const QString &message);

private:
    void render();
    void startLoad();
    void selectStatus(const QString &status);
    const ManagementRecord *shownRecord(const QString &address) const;

    InvoiceServices m_services;
    std::array<QList<ManagementRecord>, 3> m_lists;
    QList<ManagementRecord> m_shown;
    QVariantList m_rows;
    QString m_title = QStringLiteral("Сформированные");
    QString m_selected = QStringLiteral("formed");
    bool m_loading = true;
    QString m_errorText;
    quint64 m_generation = 0;
};

} // namespace lyra
