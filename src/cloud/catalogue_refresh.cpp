/*
 * Runs the catalogue's freshness check against the supplier price list. check asks the supplier
 * for the current date and compares it with the first shown item's date; only when they differ
 * does it have DataBaseModel download and store the list through the supplier client.
 * getActualDateData wraps check with the loading flag, errorText and signals, and start keeps that
 * task in m_running. A shared alive flag, copied into each task before its first wait and cleared
 * by the destructor, lets a task resumed after destruction end without using the object.
 */
#include "cloud/catalogue_refresh.h"

#include "core/utilities/debug_log.h"

namespace lyra {

CatalogueRefresh::CatalogueRefresh(QNetworkAccessManager *nam, const QUrl &supplierUrl, store::BoxStore &store,
                                   QObject *parent)
    : QObject(parent)
    , m_client(new SupplierClient(nam, supplierUrl, this))
    , m_model(store)
    , m_alive(std::make_shared<bool>(true))
{
    // The client's download progress is forwarded as progressChanged, with duplicates filtered in
    // onProgress.
    connect(m_client, &SupplierClient::downloadProgress, this, &CatalogueRefresh::onProgress);
}

CatalogueRefresh::~CatalogueRefresh()
{
    *m_alive = false;
    m_client->cancel();
}

void CatalogueRefresh::cancel()
{
    m_client->cancel();
}

QCoro::Task<QString> CatalogueRefresh::fetchDate()
{
    return m_client->fetchDate();
}

QCoro::Task<CatalogueRefresh::Outcome> CatalogueRefresh::check(CurrentItems currentItems)
{
    const std::shared_ptr<bool> alive = m_alive;
    const QString date = co_await m_client->fetchDate();
    if (!*alive)
        throw NetworkError(QStringLiteral("cancelled"));

    const QList<std::shared_ptr<Hardware>> items = currentItems();
    // An empty list or a null first item gives "0" as the reference, so any supplier date other
    // than "0" triggers a download.
    const QString reference = items.isEmpty() || !items.first() ? QStringLiteral("0") : items.first()->date();
    if (date == reference) {
        debugLine(QStringLiteral("DB is Actual_________________true"));
        co_return Outcome::Current;
    }
    qCDebug(lcCatalog) << "price list date" << date << "differs from" << reference;

    // Named rather than a temporary of the co_await expression: g++ 12 may
    // destroy such temporaries twice.
    const QPointer<SupplierClient> client = m_client;
    // The lambda holds a QPointer, so a fetch requested after the client is gone fails with
    // "cancelled" rather than using a dangling pointer.
    const DataBaseModel::NetworkData getNetworkData = [client]() -> QCoro::Task<QByteArray> {
        if (!client)
            throw NetworkError(QStringLiteral("cancelled"));
        return client->fetchPriceList();
    };
    QCoro::Task<QString> download = m_model.downloadDatabase(getNetworkData);
    co_await download;
    if (!*alive)
        throw NetworkError(QStringLiteral("cancelled"));
    co_return Outcome::Downloaded;
}

QCoro::Task<> CatalogueRefresh::getActualDateData(CurrentItems currentItems)
{
    const std::shared_ptr<bool> alive = m_alive;
    setLoading(true);
    // A failure text from an earlier check is cleared when a new one begins.
    if (!m_errorText.isEmpty()) {
        m_errorText.clear();
        emit errorTextChanged();
    }
    QString failure;
    try {
        QCoro::Task<Outcome> checking = check(std::move(currentItems));
        const Outcome outcome = co_await checking;
        // If the object was destroyed during the check, nothing is emitted and the loading flag is
        // not touched.
        if (!*alive)
            co_return;
        if (outcome == Outcome::Downloaded)
            emit catalogueReplaced();
        setLoading(false);
        co_return;
    } catch (const std::exception &e) {
        // Any std::exception, cancellation included, becomes the failure text. The reporting runs
        // after the catch because it emits signals and checks the alive flag.
        failure = QString::fromUtf8(e.what());
    }
    if (!*alive)
        co_return;
    qCWarning(lcCatalog).noquote() << "catalogue refresh failed:" << failure;
    m_errorText = failure;
    emit errorTextChanged();
    setLoading(false);
    emit failed(failure);
}

void CatalogueRefresh::start(CurrentItems currentItems)
{
    // Replaces any task kept from an earlier start.
    m_running.emplace(getActualDateData(std::move(currentItems)));
}

void CatalogueRefresh::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void CatalogueRefresh::onProgress(qint64 received, qint64 total)
{
    // Repeated identical progress reports emit nothing.
    if (received == m_bytesReceived && total == m_bytesTotal)
        return;
    m_bytesReceived = received;
    m_bytesTotal = total;
    emit progressChanged();
}

} // namespace lyra
