#pragma once
// A tiny HTTP/1.1 server on loopback that answers GET requests from a table of
// prepared answers, one connection per request.

#include <QHash>
#include <QMetaType>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

struct PreparedAnswer {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    bool sendLength = true; // without it the body ends when the connection closes
    bool hang = false;      // never answer
    bool split = false;     // the body in three parts over 600 ms
};
Q_DECLARE_METATYPE(PreparedAnswer)

class TestSupplierServer : public QTcpServer {
public:
    TestSupplierServer()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onRead(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(serverPort())); }

    // Keys are the request target: path and query.
    QHash<QByteArray, PreparedAnswer> answers;
    QHash<QByteArray, int> hits;

    static constexpr const char *date = "/air-custom-php/air-proverka-file.php?data";
    static constexpr const char *priceList = "/wp-content/uploads/wpallimport/files/price_dealer.csv";

    void setDate(const QByteArray &json, const QByteArray &contentType = "application/json")
    {
        answers[date] = {200, contentType, json};
    }
    void setPriceList(const QByteArray &csv) { answers[priceList] = {200, "text/csv", csv}; }

private:
    void onRead(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        m_buffers.remove(socket);
        const QByteArray target = requestLine.value(1);
        ++hits[target];
        const auto it = answers.constFind(target);
        const PreparedAnswer answer = it == answers.cend() ? PreparedAnswer{404, "text/plain", "not found"} : *it;
        if (answer.hang)
            return;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nConnection: close\r\n";
        if (!answer.contentType.isEmpty())
            out += "Content-Type: " + answer.contentType + "\r\n";
        if (answer.sendLength)
            out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        out += "\r\n";
        if (!answer.split) {
            socket->write(out + answer.body);
            socket->disconnectFromHost();
            return;
        }
        // Qt reports progress only when data arrives 150 ms or more after
        // its last report, so the body comes in three parts 300 ms apart.
        const qsizetype third = answer.body.size() / 3;
        socket->write(out + answer.body.left(third));
        QTimer::singleShot(300, socket, [socket, part = answer.body.mid(third, third)] { socket->write(part); });
        QTimer::singleShot(600, socket, [socket, rest = answer.body.mid(2 * third)] {
            socket->write(rest);
            socket->disconnectFromHost();
        });
    }

    QHash<QTcpSocket *, QByteArray> m_buffers;
};
