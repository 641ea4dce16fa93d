#pragma once
// The catalogue screen's state: the item list of the latest search, the
// refresh check with its progress, and adding items to the cart.
// HomeScreen.qml binds to it.

#include "screens/hardware_list_model.h"
#include "core/store/box.h"
#include "screens/order_services.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace lyra {

class HomeScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    Q_PROPERTY(HardwareListModel *items READ items CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressTextChanged)

public:
    explicit HomeScreenState(QObject *parent = nullptr);
    // For tests: other services; start() begins the work.
    HomeScreenState(const OrderServices &services, QObject *parent = nullptr);

    HardwareListModel *items() { return &m_items; }
    bool loading() const { return m_loading; }
    QString progressText() const { return m_progressText; }

    // The initial empty search and the refresh check, neither waited for.
    void start();

    Q_INVOKABLE void searchItemsUpdate(const QString &query);
    // The search itself; the list stays as it was when it fails.
    QCoro::Task<> search(QString query);
    // The refresh check; ends the loading state however it ends.
    QCoro::Task<> getActualDateData();
    // The button of a row: adds the item unless its name is in the cart.
    Q_INVOKABLE void addToCart(int row);
    QCoro::Task<> addRowToCart(int row);
    // Whether a line of that full name is in the cart.
    bool isInCart(const QString &nameFull) const;

    // "Загружено 1,5 МБ" / "Загружено 1,5 МБ из 3,0 МБ (50%)".
    static QString progressTextOf(qint64 received, qint64 total);

    void classBegin() override {}
    void componentComplete() override { start(); }

signals:
    void loadingChanged();
    void progressTextChanged();
    // The catalogue could not be updated (said once, discreetly).
    void refreshFailed(const QString &message);
    // A search has replaced the list (or failed).
    void searchFinished();

private:
    void cartChanged();
    void setLoading(bool loading);
    void setProgressText(const QString &text);

    OrderServices m_services;
    HardwareListModel m_items;
    QPointer<store::Box> m_cart;
    quint64 m_cartRevision = ~quint64(0);
    bool m_started = false;
    int m_searchesRunning = 0;
    bool m_loading = true;
    QString m_progressText;
};

} // namespace lyra
