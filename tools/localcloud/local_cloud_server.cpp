/*
 * Serves the local cloud over HTTP. start opens the data folder, then listens on loopback through
 * a GuardedTcpServer. Each request is turned into a plain HttpRequest, answered by
 * LocalCloud::handle and written back with an explicit Content-Length. Any std::exception thrown
 * by the cloud is logged and answered as a 500 in the document database's error shape, rather than
 * escaping handleRequest.
 */
#include "local_cloud_server.h"

#include "guarded_tcp_server.h"
#include "service_errors.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QLoggingCategory>

#include <exception>

Q_LOGGING_CATEGORY(lcLocalCloud, "lyra.localcloud")

namespace lyra::localcloud {

namespace {
void writeResponse(QHttpServerResponder &responder, const HttpResponse &response)
{
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(response.status));
    if (!response.contentType.isEmpty())
        responder.writeHeader("Content-Type", response.contentType);
    for (const auto &header : response.headers)
        responder.writeHeader(header.first, header.second);
    // Content-Length is always sent, with 0 for an empty body, because the body is written in one
    // piece.
    responder.writeHeader("Content-Length", QByteArray::number(response.body.size()));
    responder.writeBody(response.body);
}
} // namespace

LocalCloudServer::LocalCloudServer(ServerOptions options, QObject *parent)
    : QAbstractHttpServer(parent), m_cloud(std::move(options))
{
}

bool LocalCloudServer::start(QString *error)
{
    // The data folder is opened before listening, so a bad folder makes start fail with no port
    // bound.
    if (!m_cloud.open(error))
        return false;
    auto *tcp = new GuardedTcpServer(m_cloud.options().maxBufferedBytes, this);
    if (!tcp->listen(QHostAddress::LocalHost, m_cloud.options().port)) {
        *error = QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(m_cloud.options().port).arg(tcp->errorString());
        // The socket server is not yet bound to this HTTP server, so it is deleted by hand here;
        // once bound, it lives as a child of this object.
        delete tcp;
        return false;
    }
    bind(tcp);
    // serverPort gives the port actually taken, which differs from the option when the option is
    // 0.
    m_port = tcp->serverPort();
    return true;
}

QString LocalCloudServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

bool LocalCloudServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    HttpRequest parsed;
    switch (request.method()) {
    case QHttpServerRequest::Method::Get: parsed.method = "GET"; break;
    case QHttpServerRequest::Method::Put: parsed.method = "PUT"; break;
    case QHttpServerRequest::Method::Delete: parsed.method = "DELETE"; break;
    case QHttpServerRequest::Method::Post: parsed.method = "POST"; break;
    case QHttpServerRequest::Method::Head: parsed.method = "HEAD"; break;
    case QHttpServerRequest::Method::Options: parsed.method = "OPTIONS"; break;
    case QHttpServerRequest::Method::Patch: parsed.method = "PATCH"; break;
    // Methods outside this list reach the cloud as "OTHER" instead of being refused here.
    default: parsed.method = "OTHER"; break;
    }
    // Each path segment and query value is decoded once here, from the raw form.
    parsed.segments = parsePath(request.url().path(QUrl::FullyEncoded).toUtf8());
    parsed.query = parseQuery(request.url().query(QUrl::FullyEncoded).toUtf8());
    parsed.headers = request.headers();
    parsed.body = request.body();
    HttpResponse response;
    try {
        // baseUrl is built from the bound port, so URLs that the cloud writes into responses point
        // at this server.
        response = m_cloud.handle(parsed, baseUrl());
    } catch (const std::exception &e) {
        qCWarning(lcLocalCloud) << "request failed:" << e.what();
        response = errors::firestore(500, "INTERNAL", "Internal error.");
    }
    auto responder = makeResponder(request, socket);
    writeResponse(responder, response);
    // GuardedTcpServer is told the socket was answered only after the whole response has been
    // written.
    GuardedTcpServer::answered(socket);
    return true;
}

void LocalCloudServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    auto responder = makeResponder(request, socket);
    // Unrouted requests get the 404 body from service_errors.
    writeResponse(responder, errors::notFound());
}

} // namespace lyra::localcloud
