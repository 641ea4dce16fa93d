#pragma once
// The supplier's web server: the date of the current price list and the price
// list itself, both by plain GET under the supplier's base address.
//
// Lifetime: the access manager is injected and must outlive the client.
// Destroying the client (or cancel()) aborts its requests; their tasks then
// fail with NetworkError "cancelled" without touching the client again.

#include "cloud/cloud_errors.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace lyra {

// The supplier answered with a status other than 200: what() is exactly
// "Failed to fetch date" or "Failed to load".
class SupplierError : public CloudError {
public:
    SupplierError(const QString &text, int httpStatus);
    int httpStatus() const { return m_httpStatus; }

private:
    int m_httpStatus;
};

class SupplierClient : public QObject {
    Q_OBJECT
public:
    static constexpr const char *datePath = "/air-custom-php/air-proverka-file.php?data";
    static constexpr const char *priceListPath = "/wp-content/uploads/wpallimport/files/price_dealer.csv";

    SupplierClient(QNetworkAccessManager *nam, const QUrl &baseUrl, QObject *parent = nullptr);
    ~SupplierClient() override;

    QUrl baseUrl() const { return m_baseUrl; }
    QUrl dateUrl() const;
    QUrl priceListUrl() const;

    // The member "data" of the date endpoint's JSON object. Throws
    // SupplierError "Failed to fetch date" for a status other than 200,
    // ServiceError for an answer without a text member "data", NetworkError
    // or TimeoutError when no answer came.
    QCoro::Task<QString> fetchDate();
    // The price list's bytes, undecoded. Throws SupplierError "Failed to
    // load" for a status other than 200, NetworkError or TimeoutError when no
    // answer came. Reports downloadProgress while it runs.
    QCoro::Task<QByteArray> fetchPriceList();

    // Aborts every running request.
    void cancel();

    // A body as text by the charset its content type declares; Latin-1 when
    // none is declared or the declared one has no decoder.
    static QString decodeBody(const QByteArray &body, const QByteArray &contentType);

signals:
    // bytesTotal is -1 while the server has not said how many bytes follow.
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);

private:
    struct Answer {
        int status = 0;
        QByteArray body;
        QByteArray contentType;
    };
    QCoro::Task<Answer> get(QUrl url, bool reportProgress);

    QNetworkAccessManager *m_nam;
    QUrl m_baseUrl;
    QList<QPointer<QNetworkReply>> m_running;
    // Cleared first thing in the destructor, so a request that an abort
    // resumes from inside the destructor knows not to touch the client.
    std::shared_ptr<bool> m_alive;
};

} // namespace lyra
