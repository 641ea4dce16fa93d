#pragma once
// The local cloud on HTTP: one thread, loopback only.

#include "local_cloud.h"

#include <QAbstractHttpServer>

namespace lyra::localcloud {

class LocalCloudServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit LocalCloudServer(ServerOptions options, QObject *parent = nullptr);

    // Opens the data folder and listens on 127.0.0.1; false with a reason otherwise.
    bool start(QString *error);
    quint16 port() const { return m_port; }
    QString baseUrl() const;
    LocalCloud &cloud() { return m_cloud; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    LocalCloud m_cloud;
    quint16 m_port = 0;
};

} // namespace lyra::localcloud
