// Load on the local cloud over loopback: 20 clients, each with its own
// connection, 2 000 mixed requests in all (sign-in, document get, document
// update with an update-time precondition, upload of a 50 KB PDF).
// Reports requests per second, the 99th percentile latency and the errors.
#include "local_cloud_server.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace lyra::localcloud;

namespace {
// Each client runs kRequests / kClients = 100 requests, which is five full rounds of the 20-step
// mix in next().
constexpr int kClients = 20;
constexpr int kRequests = 2000;
const QString kDocs = QStringLiteral("/v1/projects/demo-lyra/databases/(default)/documents/users/");

// The server on its own thread, as the real process runs it apart from its clients.
class ServerThread {
public:
    // Starts the thread first, since a blocking queued call needs a running event loop on the
    // context's thread. The lambda then builds and starts the server there while this thread
    // waits, so base() is set when the constructor returns; a failed start ends the program
    // through qFatal.
    ServerThread()
    {
        m_thread.start();
        QMetaObject::invokeMethod(
            m_context.get(),
            [this] {
                ServerOptions options;
                options.dataDir = m_dir.path();
                m_server = std::make_unique<LocalCloudServer>(options);
                QString error;
                if (!m_server->start(&error))
                    qFatal("server: %s", qPrintable(error));
                m_base = m_server->baseUrl();
            },
            Qt::BlockingQueuedConnection);
    }
    // The server is destroyed on its own thread, again blocking, before that thread is stopped and
    // joined.
    ~ServerThread()
    {
        QMetaObject::invokeMethod(m_context.get(), [this] { m_server.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QString base() const { return m_base; }

private:
    QTemporaryDir m_dir;
    QThread m_thread;
    // Initialised in declaration order after m_thread, so the context can be moved to the thread
    // before the constructor body starts it. Work queued to this context runs on the server
    // thread.
    std::unique_ptr<QObject> m_context = [this] {
        auto context = std::make_unique<QObject>();
        context->moveToThread(&m_thread);
        return context;
    }();
    std::unique_ptr<LocalCloudServer> m_server;
    QString m_base;
};

QJsonObject str(const QString &s)
{
    return {{"stringValue", s}};
}

// One client: its own connection, its own account, requests one after another.
class Client {
public:
    Client(QString base, int index) : m_base(std::move(base)), m_index(index) {}

    // Builds a request on the client's own access manager. The JSON content type is set first, and
    // a passed header with the same name replaces it, as the upload does with application/pdf.
    QNetworkReply *send(const QByteArray &method, const QString &path, const QByteArray &body,
                        const QList<QPair<QByteArray, QByteArray>> &headers)
    {
        QNetworkRequest request(QUrl(m_base + path, QUrl::StrictMode));
        request.setRawHeader("Content-Type", "application/json");
        for (const auto &h : headers)
            request.setRawHeader(h.first, h.second);
        return m_nam.sendCustomRequest(request, method, body);
    }

    // Blocking set-up: the account and its document.
    bool setUp()
    {
        // Signs up a per-client account and keeps its uid and token. It then writes the user
        // document and keeps its updateTime as the version the first update's precondition needs;
        // it returns false when uid or version came back empty.
        m_email = QStringLiteral("bench%1@lyra.local").arg(m_index);
        QJsonObject reply = wait(send("POST", "/identitytoolkit.googleapis.com/v1/accounts:signUp?key=k",
                                      body({{"email", m_email}, {"password", "bench-secret"}}), {}));
        m_uid = reply.value("localId").toString();
        m_token = reply.value("idToken").toString().toUtf8();
        const QJsonObject doc{{"fields", QJsonObject{{"email", str(m_email)}, {"rool", str("customer")}}}};
        reply = wait(send("PATCH", kDocs + m_uid, body(doc), auth()));
        m_version = reply.value("updateTime").toString();
        return !m_uid.isEmpty() && !m_version.isEmpty();
    }

    // Runs `count` requests; `done` is called when the last one finishes.
    void run(int count, std::vector<double> *latencies, int *errors, std::function<void()> done)
    {
        // Stores where the results go and starts the first request. Each finished reply starts the
        // next, so a client never has two requests in flight.
        m_left = count;
        m_latencies = latencies;
        m_errors = errors;
        m_done = std::move(done);
        next();
    }

private:
    static QByteArray body(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }
    QList<QPair<QByteArray, QByteArray>> auth() const { return {{"Authorization", "Bearer " + m_token}}; }

    // Waits in a nested event loop for the reply. deleteLater only takes effect once control is
    // back in an event loop, so reading the body after it is still valid.
    QJsonObject wait(QNetworkReply *reply)
    {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        reply->deleteLater();
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    void next()
    {
        // Post-decrement: with count 2, the first two calls send and the third, seeing 0, calls
        // done, so exactly count requests go out.
        if (m_left-- == 0) {
            m_done();
            return;
        }
        // 7 and 20 share no factor, so any 20 consecutive steps hit every kind value once: 0–1
        // sign-in, 2–9 get, 10–16 update, 17–19 upload. Adding the index shifts each client's
        // start in the cycle.
        const int kind = (m_step++ * 7 + m_index) % 20;  // 2 sign-in, 8 get, 7 update, 3 upload in 20
        QNetworkReply *reply = nullptr;
        enum { SignIn, Get, Update, Upload } what;
        if (kind < 2) {
            what = SignIn;
            reply = send("POST", "/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=k",
                         body({{"email", m_email}, {"password", "bench-secret"}, {"returnSecureToken", true}}), {});
        } else if (kind < 10) {
            what = Get;
            reply = send("GET", kDocs + m_uid, {}, auth());
        } else if (kind < 17) {
            what = Update;
            // The new invoice is appended before sending, so the PATCH carries the whole list. A
            // failed update removes it again, keeping the list in step with the last accepted one.
            m_invoices.append(QJsonObject{{"mapValue", QJsonObject{{"fields", QJsonObject{
                {"url", str(QStringLiteral("https://x/%1-%2.pdf").arg(m_index).arg(m_step))},
                {"formed", str("16.12.2026")}, {"paid", str("")}, {"shipped", str("")}}}}}});
            const QJsonObject doc{{"fields", QJsonObject{{"invoices", QJsonObject{{"arrayValue",
                                                          QJsonObject{{"values", m_invoices}}}}}}}};
            // Only the invoices field is written, with the document's update time required to
            // still equal m_version.
            reply = send("PATCH", kDocs + m_uid + "?updateMask.fieldPaths=invoices&currentDocument.updateTime="
                             + QUrl::toPercentEncoding(m_version),
                         body(doc), auth());
        } else {
            what = Upload;
            // Built once for all clients: a header line plus a repeated line until it reaches 50
            // KB, then cut to exactly 51 200 bytes.
            static const QByteArray pdf = [] {
                QByteArray bytes = "%PDF-1.4\n";
                while (bytes.size() < 50 * 1024)
                    bytes += "stream 0123456789 endstream\n";
                return bytes.left(50 * 1024);
            }();
            const QString name = QStringLiteral("invoices/bench-%1-%2.pdf").arg(m_index).arg(m_step);
            reply = send("POST", "/v0/b/demo-lyra.appspot.com/o?name=" + QUrl::toPercentEncoding(name), pdf,
                         {{"Content-Type", "application/pdf"}, {"Authorization", "Firebase " + m_token}});
        }
        // The timer is shared with the callback so it lives until the reply finishes. Timing
        // starts after the request has been handed to the manager.
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, timer, what] {
            m_latencies->push_back(timer->nsecsElapsed() / 1e6);
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QJsonObject json = QJsonDocument::fromJson(reply->readAll()).object();
            // Any status other than 200 counts as an error. A successful update brings the version
            // for the next precondition, and a sign-in brings a fresh token for later requests.
            if (status != 200) {
                ++*m_errors;
                if (what == Update)
                    m_invoices.removeLast();
            } else if (what == Update) {
                m_version = json.value("updateTime").toString();
            } else if (what == SignIn) {
                m_token = json.value("idToken").toString().toUtf8();
            }
            reply->deleteLater();
            next();
        });
    }

    QString m_base;
    int m_index;
    QNetworkAccessManager m_nam;
    QString m_email, m_uid, m_version;
    QByteArray m_token;
    QJsonArray m_invoices;
    int m_left = 0;
    int m_step = 0;
    std::vector<double> *m_latencies = nullptr;
    int *m_errors = nullptr;
    std::function<void()> m_done;
};

// Each iteration builds a fresh server and clients and runs their set-up, all outside the timing.
// Then all clients run together on this thread's event loop until the last one calls done.
void BM_MixedLoad(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        ServerThread server;
        std::vector<std::unique_ptr<Client>> clients;
        for (int i = 0; i < kClients; ++i) {
            clients.push_back(std::make_unique<Client>(server.base(), i));
            if (!clients.back()->setUp()) {
                state.SkipWithError("set-up failed");
                return;
            }
        }
        // One vector and one counter are shared by every client; their callbacks run on this
        // thread, so no lock is taken.
        std::vector<double> latencies;
        latencies.reserve(kRequests);
        int errors = 0;
        int finished = 0;
        QEventLoop loop;
        state.ResumeTiming();

        QElapsedTimer wall;
        wall.start();
        for (auto &client : clients) {
            // Each client's done raises finished, and the twentieth ends the loop.
            client->run(kRequests / kClients, &latencies, &errors, [&] {
                if (++finished == kClients)
                    loop.quit();
            });
        }
        loop.exec();
        const double seconds = wall.nsecsElapsed() / 1e9;

        state.PauseTiming();
        std::sort(latencies.begin(), latencies.end());
        // Nearest-rank index, capped at the last element: 2 000 latencies give index 1 980.
        const double p99 = latencies[std::min(latencies.size() - 1, size_t(latencies.size() * 0.99))];
        state.counters["requests"] = double(latencies.size());
        state.counters["errors"] = errors;
        state.counters["req_per_s"] = latencies.size() / seconds;
        state.counters["p50_ms"] = latencies[latencies.size() / 2];
        state.counters["p99_ms"] = p99;
        // The counters are set first, so a run with failures still reports them beside the error.
        if (errors != 0)
            state.SkipWithError("some requests failed");
        clients.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MixedLoad)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
