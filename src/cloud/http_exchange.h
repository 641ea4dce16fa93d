#pragma once
// One HTTP request and its whole answer, shared by the cloud clients. Only a
// missing answer is an exception here (NetworkError, TimeoutError); any HTTP
// status comes back for the client to judge by its own protocol.

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QCoroTask>

class QNetworkAccessManager;

namespace lyra {

struct HttpAnswer {
    int status = 0;
    QByteArray body;

    bool ok() const { return status >= 200 && status < 300; }
    // The body as a JSON object; empty when it is not one.
    QJsonObject json() const;
};

// Default time a request may take before it fails with TimeoutError.
inline constexpr int defaultRequestTimeoutMs = 30000;

// Sends VERB with BODY. The request's transfer timeout is set to timeoutMs.
// Nothing about the request (its URL holds the API key) is logged.
QCoro::Task<HttpAnswer> exchange(QNetworkAccessManager *nam, QNetworkRequest request,
                                 QByteArray verb, QByteArray body, int timeoutMs);

// The service's error text in {"error":{"message":...}}, empty when absent.
QString errorMessageOf(const QJsonObject &answer);

} // namespace lyra
