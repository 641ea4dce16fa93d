#pragma once
// A listening socket that cuts a connection off once it has sent more than a
// set number of bytes without an answer, so an oversized body is refused
// before the HTTP server has buffered all of it.

#include <QTcpServer>

class QTcpSocket;

namespace lyra::localcloud {

class GuardedTcpServer : public QTcpServer {
    Q_OBJECT
public:
    GuardedTcpServer(qint64 limit, QObject *parent = nullptr);

    // Called when a request on the connection has been answered.
    static void answered(QTcpSocket *socket);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    qint64 m_limit;
};

} // namespace lyra::localcloud
