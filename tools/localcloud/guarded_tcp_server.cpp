/*
 * Wraps QTcpServer so each accepted socket counts the bytes it receives between answers, and once
 * that count passes the limit it sends a 413 JSON reply and closes the connection. The count lives
 * in a dynamic property on the socket, and answered() resets it so a kept-alive connection starts
 * its next request at zero.
 */
#include "guarded_tcp_server.h"

#include <QTcpSocket>

namespace lyra::localcloud {

namespace {
constexpr char kReceived[] = "lyraReceivedBytes";
} // namespace

GuardedTcpServer::GuardedTcpServer(qint64 limit, QObject *parent) : QTcpServer(parent), m_limit(limit)
{
}

void GuardedTcpServer::answered(QTcpSocket *socket)
{
    socket->setProperty(kReceived, qint64(0));
}

void GuardedTcpServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setProperty(kReceived, qint64(0));
    // Connected before the HTTP server's own handler, so it sees the bytes first.
    connect(socket, &QTcpSocket::readyRead, socket, [socket, limit = m_limit] {
        // This is the running total since the last answer, so with a limit of 1000, a signal that
        // brings it to 1100 triggers the refusal.
        const qint64 received = socket->property(kReceived).toLongLong() + socket->bytesAvailable();
        socket->setProperty(kReceived, received);
        if (received <= limit)
            return;
        const QByteArray body = QByteArrayLiteral(
            "{\"error\":{\"code\":413,\"message\":\"Request payload size exceeds the limit.\","
            "\"status\":\"INVALID_ARGUMENT\"}}");
        socket->write("HTTP/1.1 413 Payload Too Large\r\nContent-Type: application/json; charset=UTF-8\r\n"
                      "Connection: close\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->flush();
        // Drops the buffered bytes so the HTTP handler connected later finds nothing to parse.
        socket->readAll();
        socket->abort();
    });
    addPendingConnection(socket);
}

} // namespace lyra::localcloud
