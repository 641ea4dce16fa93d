/*
 * Runs one HTTP request to completion for the cloud clients and turns the outcome into an
 * HttpAnswer or an exception. exchange sends the request, waits for the reply, and throws only
 * when no HTTP status arrived; reasonOf supplies fixed texts for those failures so no URL reaches
 * a message. json and errorMessageOf then read the answer's body.
 */
#include "cloud/http_exchange.h"

#include "cloud/cloud_errors.h"
#include "core/utilities/debug_log.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QCoroNetwork>

#include <memory>

namespace lyra {

QJsonObject HttpAnswer::json() const
{
    // A body that is not valid JSON, or is a JSON array, yields an empty object.
    return QJsonDocument::fromJson(body).object();
}

QString errorMessageOf(const QJsonObject &answer)
{
    // A missing level anywhere along error.message yields an empty string.
    return answer.value(QLatin1String("error")).toObject().value(QLatin1String("message")).toString();
}

namespace {

// Our own words for a failed connection: Qt's error strings can quote the
// URL, and the URL carries the API key.
QString reasonOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("connection refused");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("the service closed the connection");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("host not found");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("secure connection failed");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("no network");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("proxy failure");
    default:
        return QStringLiteral("connection failed (code %1)").arg(int(error));
    }
}

} // namespace

QCoro::Task<HttpAnswer> exchange(QNetworkAccessManager *nam, QNetworkRequest request, QByteArray verb,
                                 QByteArray body, int timeoutMs)
{
    request.setTransferTimeout(timeoutMs);
    // The unique_ptr deletes the reply when the coroutine ends, including when it throws below. A
    // GET with a body goes through sendCustomRequest so the body is still sent.
    std::unique_ptr<QNetworkReply> reply(verb == "GET" && body.isEmpty()
                                             ? nam->get(request)
                                             : nam->sendCustomRequest(request, verb, body));
    co_await reply.get();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status attribute means the server never answered; any status that did arrive, even 500,
    // is returned to the caller.
    if (!status.isValid()) {
        const QNetworkReply::NetworkError error = reply->error();
        qCWarning(lcCloud) << "request failed without an answer, error" << int(error);
        // A transfer timeout aborts the reply; we never abort one ourselves.
        if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
            throw TimeoutError();
        throw NetworkError(reasonOf(error));
    }
    HttpAnswer answer;
    answer.status = status.toInt();
    // The reply has finished at this point, so readAll gets the whole body.
    answer.body = reply->readAll();
    co_return answer;
}

} // namespace lyra
