/*
 * Fetches the supplier's price list date and price list by plain GET under the base address. Both
 * fetches go through get(): it starts the request on the injected access manager and records the
 * reply in m_running so that cancel() can abort it. It then waits for the reply and returns the
 * status, body and content type. fetchDate and fetchPriceList turn any status other than 200 into
 * SupplierError. The shared m_alive flag outlives the client, so a request that resumes during or
 * after destruction throws "cancelled" without touching m_running.
 */
#include "cloud/supplier_client.h"

#include "cloud/http_exchange.h"
#include "core/utilities/debug_log.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QCoroNetwork>

namespace lyra {

SupplierError::SupplierError(const QString &text, int httpStatus)
    : CloudError(text)
    , m_httpStatus(httpStatus)
{
}

namespace {

QUrl joined(const QUrl &base, const char *pathAndQuery)
{
    QString text = base.toString(QUrl::FullyEncoded);
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return QUrl(text + QLatin1String(pathAndQuery));
}

// The reply may still be inside its own finished() when the task ends.
struct DeleteLater {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

} // namespace

SupplierClient::SupplierClient(QNetworkAccessManager *nam, const QUrl &baseUrl, QObject *parent)
    : QObject(parent)
    , m_nam(nam)
    , m_baseUrl(baseUrl)
    , m_alive(std::make_shared<bool>(true))
{
}

SupplierClient::~SupplierClient()
{
    *m_alive = false;
    // This runs after the flag is cleared, so any get() that an abort resumes here skips m_running
    // and throws "cancelled".
    cancel();
}

QUrl SupplierClient::dateUrl() const
{
    return joined(m_baseUrl, datePath);
}

QUrl SupplierClient::priceListUrl() const
{
    return joined(m_baseUrl, priceListPath);
}

void SupplierClient::cancel()
{
    // m_running is emptied before any abort. A get() resumed from inside abort() then removes
    // nothing from m_running, while this loop walks the moved-out copy.
    const QList<QPointer<QNetworkReply>> running = std::exchange(m_running, {});
    for (const QPointer<QNetworkReply> &reply : running) {
        // The QPointer is null once its reply has been deleted.
        if (reply) {
            // The mark tells get() that the abort came from cancel(). Without it, the resulting
            // OperationCanceledError would be reported as TimeoutError.
            reply->setProperty("lyraCancelled", true);
            reply->abort();
        }
    }
}

QCoro::Task<SupplierClient::Answer> SupplierClient::get(QUrl url, bool reportProgress)
{
    QNetworkRequest request(url);
    // A stalled transfer is aborted after this many milliseconds and arrives without a status,
    // where it becomes TimeoutError.
    request.setTransferTimeout(defaultRequestTimeoutMs);
    // The reply is freed by deleteLater on every exit from this coroutine, including the throws
    // below.
    std::unique_ptr<QNetworkReply, DeleteLater> reply(m_nam->get(request));
    m_running.append(QPointer<QNetworkReply>(reply.get()));
    if (reportProgress) {
        connect(reply.get(), &QNetworkReply::downloadProgress, this,
                [this](qint64 received, qint64 total) { emit downloadProgress(received, total < 0 ? -1 : total); });
    }
    // The coroutine frame holds its own share of the flag, so the flag stays readable after the
    // client is gone.
    const std::shared_ptr<bool> alive = m_alive;

    co_await reply.get();

    if (*alive)
        m_running.removeAll(QPointer<QNetworkReply>(reply.get()));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // This is checked before the status, so a cancelled reply is reported as cancelled even if it
    // already carries a status.
    if (!*alive || reply->property("lyraCancelled").toBool())
        throw NetworkError(QStringLiteral("cancelled"));
    // No HTTP status means that no answer arrived at all.
    if (!status.isValid()) {
        const QNetworkReply::NetworkError error = reply->error();
        qCWarning(lcCloud) << "supplier request failed without an answer, error" << int(error);
        if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
            throw TimeoutError();
        throw NetworkError(reply->errorString());
    }
    // Every status is returned; the callers decide which ones are failures.
    Answer answer;
    answer.status = status.toInt();
    answer.body = reply->readAll();
    answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    co_return answer;
}

QCoro::Task<QString> SupplierClient::fetchDate()
{
    QCoro::Task<Answer> request = get(dateUrl(), false);
    const Answer answer = co_await request;
    if (answer.status != 200) {
        qCWarning(lcCloud) << "date endpoint answered with status" << answer.status;
        throw SupplierError(QStringLiteral("Failed to fetch date"), answer.status);
    }
    // With "application/json; charset=utf-8" the body decodes as UTF-8; it is then re-encoded as
    // UTF-8 for the JSON parser.
    const QString text = decodeBody(answer.body, answer.contentType);
    const QJsonDocument json = QJsonDocument::fromJson(text.toUtf8());
    const QJsonValue data = json.object().value(QLatin1String("data"));
    // For a body that is not an object, object() is empty and data is undefined, so both checks
    // reject it.
    if (!json.isObject() || !data.isString())
        throw ServiceError(QStringLiteral("the date answer is not a JSON object with a text member \"data\""));
    co_return data.toString();
}

QCoro::Task<QByteArray> SupplierClient::fetchPriceList()
{
    QCoro::Task<Answer> request = get(priceListUrl(), true);
    Answer answer = co_await request;
    if (answer.status != 200) {
        qCWarning(lcCloud) << "price list answered with status" << answer.status;
        throw SupplierError(QStringLiteral("Failed to load"), answer.status);
    }
    co_return std::move(answer.body);
}

QString SupplierClient::decodeBody(const QByteArray &body, const QByteArray &contentType)
{
    QByteArray charset;
    // Example: with "text/plain; Charset=\"windows-1251\"" the trimmed part lowercases to start
    // with "charset=", mid(8) gives the quoted name and the quotes are stripped. A later charset
    // parameter replaces an earlier one.
    for (const QByteArray &part : contentType.split(';')) {
        const QByteArray param = part.trimmed();
        if (param.toLower().startsWith("charset=")) {
            charset = param.mid(8).trimmed();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    // "System" would mean this machine's locale, which says nothing about the server.
    if (!charset.isEmpty() && charset.toLower() != "system") {
        QStringDecoder decoder(charset.constData());
        // A decoder built from a name Qt does not know is invalid, and the text falls through to
        // Latin-1.
        if (decoder.isValid())
            return decoder.decode(body);
    }
    // Latin-1 maps each byte to one character, so this fallback never fails.
    return QString::fromLatin1(body);
}

} // namespace lyra
