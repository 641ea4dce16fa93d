#pragma once
// The refresh check of the catalogue, owned by the catalogue screen: compare
// the supplier's current price-list date with the first shown item's date and,
// when they differ, replace the box "data" with the downloaded list.
//
// Lifetime: destroying the object cancels its requests; a check still running
// then ends quietly without touching the object or calling back the owner.

#include "cloud/supplier_client.h"
#include "core/models/data_base_model.h"
#include "core/models/hardware.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace lyra {

class CatalogueRefresh : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(qint64 bytesReceived READ bytesReceived NOTIFY progressChanged)
    Q_PROPERTY(qint64 bytesTotal READ bytesTotal NOTIFY progressChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
public:
    // The owner's current item list, read only once the date has come.
    using CurrentItems = std::function<QList<std::shared_ptr<Hardware>>()>;
    enum class Outcome { Current, Downloaded };

    CatalogueRefresh(QNetworkAccessManager *nam, const QUrl &supplierUrl,
                     store::BoxStore &store = store::BoxStore::instance(), QObject *parent = nullptr);
    ~CatalogueRefresh() override;

    // Yes from creation until the check has ended, whichever way.
    bool loading() const { return m_loading; }
    qint64 bytesReceived() const { return m_bytesReceived; }
    // -1 while the server has not said.
    qint64 bytesTotal() const { return m_bytesTotal; }
    // The technical reason of the last failure, empty when none.
    QString errorText() const { return m_errorText; }

    SupplierClient *client() const { return m_client; }

    // The date of the supplier's current price list.
    QCoro::Task<QString> fetchDate();

    // The check: the date, the reference date ("0" for an empty list, else the
    // first item's date), then nothing ("DB is Actual_________________true")
    // or a download followed by catalogueReplaced(). Ends the loading state
    // either way; a failure also sets errorText and emits failed(). Never throws.
    QCoro::Task<> getActualDateData(CurrentItems currentItems);
    // Starts getActualDateData and keeps its task.
    void start(CurrentItems currentItems);

    // The same steps without the loading state; throws what failed.
    QCoro::Task<Outcome> check(CurrentItems currentItems);

    // Aborts the running requests; the check then fails with "cancelled".
    void cancel();

signals:
    void loadingChanged();
    void progressChanged();
    void errorTextChanged();
    // The box holds a new price list: the owner searches again (empty query).
    void catalogueReplaced();
    void failed(const QString &reason);

private:
    void setLoading(bool loading);
    void onProgress(qint64 received, qint64 total);

    SupplierClient *m_client;
    DataBaseModel m_model;
    bool m_loading = true;
    qint64 m_bytesReceived = 0;
    qint64 m_bytesTotal = -1;
    QString m_errorText;
    std::optional<QCoro::Task<>> m_running;
    // Cleared first thing in the destructor; running tasks check it after
    // every wait.
    std::shared_ptr<bool> m_alive;
};

} // namespace lyra
