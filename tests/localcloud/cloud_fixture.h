/*
 * Runs a local cloud server on a temporary folder and gives tests a blocking HTTP client that
 * sends each request through Qt's network manager and then waits on a local event loop.
 * CloudFixture points its client at whatever base URL the server reports after start(). restart()
 * destroys the server, starts a new one on the same folder and points the client at it again, so
 * data written before a restart can be read after it. The fx helpers build request bodies in the
 * typed-value JSON shape of the document endpoints, build bearer headers, and sign up an account,
 * returning the uid and tokens that later requests need.
 */
#pragma once
// A local cloud on a free loopback port in a temporary folder, and a small
// blocking HTTP client to talk to it (or to a peer) the way the apps do.

#include "local_cloud_server.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

struct HttpResult {
    int status = 0;
    QByteArray body;
    QJsonObject json;
    QList<QNetworkReply::RawHeaderPair> headers;

    // Names are compared case-insensitively, as HTTP header names are. The first match wins, and a
    // missing header gives an empty array.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &pair : headers) {
            if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
                return pair.second;
        }
        return {};
    }
    // Both helpers return an empty string when the body has no error object.
    QString errorMessage() const { return json.value("error").toObject().value("message").toString(); }
    QString errorStatus() const { return json.value("error").toObject().value("status").toString(); }
};

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

class HttpClient {
public:
    explicit HttpClient(QString base = {}) : m_base(std::move(base)) {}
    void setBase(const QString &base) { m_base = base; }
    QString base() const { return m_base; }

    HttpResult send(const QByteArray &method, const QString &path, const QByteArray &body = {},
                    const HeaderList &headers = {}, int timeoutMs = 15000)
    {
        // StrictMode rejects a malformed path instead of repairing it, so a request goes out
        // exactly as the test wrote it.
        QNetworkRequest request(QUrl(m_base + path, QUrl::StrictMode));
        for (const auto &header : headers)
            request.setRawHeader(header.first, header.second);
        // Bodies are sent as JSON by default. Callers that send form data pass their own
        // Content-Type, which this step leaves untouched.
        if (!body.isEmpty() && request.rawHeader("Content-Type").isEmpty())
            request.setRawHeader("Content-Type", "application/json");
        QNetworkReply *reply = m_nam.sendCustomRequest(request, method, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The network manager only makes progress while events are processed, so the test waits in
        // a local loop. The timer ends that wait after timeoutMs even if no reply arrives.
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        // The reply may already be finished. Entering the loop then would wait for a signal that
        // was already emitted, until the timeout.
        if (!reply->isFinished())
            loop.exec();
        HttpResult result;
        // After a timeout the reply is unfinished and status stays 0, which fails any status check
        // in the tests.
        if (reply->isFinished()) {
            result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            result.body = reply->readAll();
            // A body that is not a JSON object leaves json empty.
            result.json = QJsonDocument::fromJson(result.body).object();
            result.headers = reply->rawHeaderPairs();
        }
        reply->deleteLater();
        return result;
    }
    HttpResult post(const QString &path, const QJsonObject &body, const HeaderList &headers = {})
    {
        return send("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact), headers);
    }
    HttpResult patch(const QString &path, const QJsonObject &body, const HeaderList &headers = {})
    {
        return send("PATCH", path, QJsonDocument(body).toJson(QJsonDocument::Compact), headers);
    }

private:
    QString m_base;
    QNetworkAccessManager m_nam;
};

namespace fx {

// Document root of the demo-lyra project. Tests append a collection and a document id.
inline const QString kDocs = QStringLiteral("/v1/projects/demo-lyra/databases/(default)/documents");

inline QJsonObject str(const QString &text)
{
    return {{"stringValue", text}};
}

inline QJsonObject list(const QJsonArray &values)
{
    // An empty list is sent as an arrayValue with no values member at all.
    return values.isEmpty() ? QJsonObject{{"arrayValue", QJsonObject{}}}
                            : QJsonObject{{"arrayValue", QJsonObject{{"values", values}}}};
}

// A map with four string fields; the fields not given are sent as empty strings.
inline QJsonObject entry(const QString &url, const QString &formed, const QString &paid = {},
                         const QString &shipped = {})
{
    return {{"mapValue", QJsonObject{{"fields", QJsonObject{{"url", str(url)},
                                                            {"formed", str(formed)},
                                                            {"paid", str(paid)},
                                                            {"shipped", str(shipped)}}}}}};
}

inline QJsonObject fields(const QJsonObject &f)
{
    return {{"fields", f}};
}

inline HeaderList bearer(const QByteArray &token)
{
    // An empty token gives no header, so a request goes out without sign-in.
    if (token.isEmpty())
        return {};
    return {{"Authorization", "Bearer " + token}};
}

struct Session {
    QString uid;
    QByteArray idToken;
    QString refreshToken;
};

inline Session signUp(HttpClient &http, const QString &email, const QString &password = "secret1")
{
    const HttpResult r = http.post("/identitytoolkit.googleapis.com/v1/accounts:signUp?key=test-key",
                                   {{"email", email}, {"password", password}, {"returnSecureToken", true}});
    if (r.status != 200)
        qWarning() << "sign-up failed:" << r.body;
    // A failed sign-up leaves every field empty. Callers check for an empty uid.
    return {r.json.value("localId").toString(), r.json.value("idToken").toString().toUtf8(),
            r.json.value("refreshToken").toString()};
}

} // namespace fx

// One server in its own temporary folder; restart() keeps the folder.
class CloudFixture {
public:
    explicit CloudFixture(lyra::localcloud::ServerOptions options = {}) : m_options(std::move(options))
    {
        // The data folder is always the fixture's own temporary folder, whatever the options
        // passed in say.
        m_options.dataDir = m_dir.path();
        start();
    }
    void start()
    {
        m_server = std::make_unique<lyra::localcloud::LocalCloudServer>(m_options);
        QString error;
        // qFatal ends the whole test process, so no test runs without a server.
        if (!m_server->start(&error))
            qFatal("local cloud did not start: %s", qPrintable(error));
        // The base URL is read again on every start, so the client follows the server started
        // last.
        http.setBase(m_server->baseUrl());
    }
    void restart()
    {
        // The old server is destroyed before the new one is created, so only one server uses the
        // data folder at a time.
        m_server.reset();
        start();
    }
    lyra::localcloud::LocalCloudServer &server() { return *m_server; }
    QString dataDir() const { return m_dir.path(); }

    HttpClient http;

private:
    // Declared before m_server, so it is destroyed after it: the folder is removed only once the
    // server has stopped.
    QTemporaryDir m_dir;
    lyra::localcloud::ServerOptions m_options;
    std::unique_ptr<lyra::localcloud::LocalCloudServer> m_server;
};
