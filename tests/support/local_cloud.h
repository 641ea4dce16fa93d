/*
 * Starts and stops backend servers for tests as child processes on loopback ports, and talks to
 * them with a small blocking HTTP client. PeerProcess owns one QProcess and ends it on stop() or
 * destruction, first asking it to end, then killing it after five seconds. On Linux it also has
 * the kernel send SIGTERM to the child when the test process dies. LocalCloud learns its port from
 * the server's first stdout line, while the two emulators are given a port picked beforehand and
 * are polled with rawHttp until they answer or a deadline runs out. Each backend keeps its files
 * in its own QTemporaryDir, removed with the object unless the auth emulator failed to come up,
 * when its log is kept.
 */
#pragma once
// Backends for tests, each started on a free loopback port and stopped when
// the object goes:
//   LocalCloud        this build's lyra-localcloud in a temporary data folder;
//   FirestoreEmulator the vendor's document database emulator (a Java program),
//                     when installed;
//   AuthEmulator      the vendor's auth emulator from the npm package
//                     firebase-tools, when installed.
// A missing vendor peer is reported by start() returning false with a reason,
// so the test can QSKIP with it; our own server missing is a failure.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <memory>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace lyra::testing {

// A port that was free a moment ago (for programs that need one given).
inline quint16 freeLoopbackPort()
{
    // Listening on port 0 lets the system pick an unused port; the probe closes at the end of the
    // scope, so the port is only known to have been free, and 0 comes back when listening fails.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// One blocking HTTP/1.0 exchange with a loopback server; returns the raw
// answer (status line, headers, body), empty when nobody answered.
// extraHeaders: whole lines, each ending in "\r\n".
inline QByteArray rawHttp(quint16 port, const QByteArray &method, const QByteArray &path,
                          const QByteArray &body = {}, const QByteArray &contentType = "application/json",
                          int timeoutMs = 3000, const QByteArray &extraHeaders = {})
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(timeoutMs))
        return {};
    // HTTP/1.0 makes the server close the connection after answering, and the read loop below
    // relies on that close to know the answer is complete.
    QByteArray request = method + ' ' + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n" + extraHeaders;
    // Content headers are sent whenever there is a body, and for POST and PATCH even without one,
    // which then gives Content-Length: 0.
    if (!body.isEmpty() || method == "POST" || method == "PATCH")
        request += "Content-Type: " + contentType + "\r\nContent-Length: " + QByteArray::number(body.size())
                   + "\r\n";
    // The empty line ends the headers; the body follows it directly.
    request += "\r\n" + body;
    socket.write(request);
    QByteArray answer;
    QDeadlineTimer deadline(timeoutMs);
    // Reads until the peer closes or the deadline runs out; each wait gets at least 1 ms so it is
    // never handed 0 or a negative value.
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        if (socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            answer += socket.readAll();
    }
    // Picks up bytes that arrived together with the close, after the last wait returned.
    answer += socket.readAll();
    return answer;
}

// The status code of a raw HTTP answer (0 when there is none).
inline int httpStatus(const QByteArray &answer)
{
    // Takes the line before the first CRLF and its second space-separated word: "HTTP/1.0 200 OK"
    // gives 200, while an empty answer gives a single word and so 0, and a non-numeric word also
    // gives 0 through toInt.
    const QList<QByteArray> first = answer.left(answer.indexOf("\r\n")).split(' ');
    return first.size() > 1 ? first.at(1).toInt() : 0;
}

// A child process stopped on destruction.
class PeerProcess {
public:
    ~PeerProcess() { stop(); }

    void stop()
    {
        if (!m_process)
            return;
        // The child is asked to end first and only killed if it has not exited within five
        // seconds.
        if (m_process->state() != QProcess::NotRunning) {
            m_process->terminate();
            if (!m_process->waitForFinished(5000)) {
                m_process->kill();
                m_process->waitForFinished(3000);
            }
        }
        // Dropping the QProcess makes running() false and lets makeProcess() create a fresh one on
        // the next launch.
        m_process.reset();
    }
    // Only Running counts, so a process that is still starting or has already exited reads as not
    // running, which ends the emulators' polling loops.
    bool running() const { return m_process && m_process->state() == QProcess::Running; }

protected:
    // A test that aborts runs no destructor: the child is then ended by the
    // kernel instead of living on.
    void makeProcess()
    {
        m_process = std::make_unique<QProcess>();
#ifdef Q_OS_LINUX
        // The modifier runs in the child between fork and exec, so the death signal is set on the
        // server process itself.
        m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    }

    std::unique_ptr<QProcess> m_process;
};

// Runs this build's local cloud server as a child; start() remembers the extra arguments so that
// restart() relaunches with the same arguments and the same data folder, which lives as long as
// the object.
class LocalCloud : public PeerProcess {
public:
    static QString binaryPath() { return QStringLiteral(LYRA_BINARY_DIR "/tools/localcloud/lyra-localcloud"); }

    // Starts the server with `--data <temp dir> --port 0` and extraArgs; a
    // restart() keeps the data folder.
    bool start(const QStringList &extraArgs = {}, QString *error = nullptr)
    {
        m_extraArgs = extraArgs;
        return launch(error);
    }

    bool restart(QString *error = nullptr)
    {
        // The relaunch again passes port 0, so the server may come back on another port and url()
        // or port() must be read again after a restart.
        stop();
        return launch(error);
    }

    // m_port stays 0 until a launch has parsed one, so url() only points at the server after
    // start() or restart() returned true.
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }
    quint16 port() const { return m_port; }
    QString dataDir() const { return m_data.path(); }

    // Runs the binary once with args (set-role, publish...), waits for it and
    // returns its exit code (-1 when it could not run).
    int runTool(const QStringList &args, QByteArray *output = nullptr) const
    {
        QProcess tool;
        // Merged channels make output hold stderr and stdout together.
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(binaryPath(), args);
        if (!tool.waitForFinished(30000))
            return -1;
        if (output)
            *output = tool.readAll();
        // A crash gives -1 like a failure to start, so the tool's own exit code is returned only
        // after a normal exit.
        return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    }

private:
    bool launch(QString *error)
    {
        // Sets *error when a pointer was given and yields false, so each failure is a single
        // return.
        auto fail = [error](const QString &why) {
            if (error)
                *error = why;
            return false;
        };
        if (!QFileInfo(binaryPath()).isExecutable())
            return fail(QStringLiteral("local cloud binary missing: ") + binaryPath());
        if (!m_data.isValid())
            return fail(QStringLiteral("no temporary folder"));
        makeProcess();
        // Only stderr goes to the test's output; stdout stays readable here because the port is
        // parsed from it.
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process->start(binaryPath(), QStringList{QStringLiteral("--data"), m_data.path(), QStringLiteral("--port"),
                                                   QStringLiteral("0")}
                                            + m_extraArgs);
        if (!m_process->waitForStarted(10000))
            return fail(QStringLiteral("local cloud did not start"));
        QByteArray line;
        QDeadlineTimer deadline(15000);
        // Collects stdout until a full first line, the 15 second deadline or the server's exit;
        // the 200 ms slices let the state check notice an early exit.
        while (!line.contains('\n') && !deadline.hasExpired() && m_process->state() == QProcess::Running) {
            if (m_process->waitForReadyRead(200))
                line += m_process->readAllStandardOutput();
        }
        // Only the text before the first newline counts; anything printed after it in the same
        // read is dropped.
        line = line.left(line.indexOf('\n')).trimmed();
        const QByteArray prefix = "listening on http://127.0.0.1:";
        if (!line.startsWith(prefix))
            return fail(QStringLiteral("unexpected first line of the local cloud: ") + QString::fromUtf8(line));
        bool ok = false;
        m_port = line.mid(prefix.size()).toUShort(&ok);
        if (!ok)
            return fail(QStringLiteral("no port in: ") + QString::fromUtf8(line));
        return true;
    }

    // Created with the object and kept across restarts, so data written before restart() is still
    // there afterwards.
    QTemporaryDir m_data;
    QStringList m_extraArgs;
    quint16 m_port = 0;
};

class FirestoreEmulator : public PeerProcess {
public:
    static QString jarPath()
    {
        return QStringLiteral(
            "/usr/lib/google-cloud-sdk/platform/cloud-firestore-emulator/cloud-firestore-emulator.jar");
    }

    // rules: the text of a rules file; the default lets every request through.
    bool start(QString *reason, const QByteArray &rules = "rules_version = '2';\nservice cloud.firestore {\n"
                                                             "  match /databases/{db}/documents {\n"
                                                             "    match /{document=**} { allow read, write: if true; }\n"
                                                             "  }\n}\n")
    {
        const QString java = QStandardPaths::findExecutable(QStringLiteral("java"));
        // Both the jar at its fixed path and a java on PATH are needed; either missing is a reason
        // to skip, not a failure.
        if (!QFileInfo::exists(jarPath()) || java.isEmpty()) {
            *reason = QStringLiteral("the vendor's database emulator is not installed (package "
                                     "google-cloud-cli-firestore-emulator and a Java runtime)");
            return false;
        }
        QFile file(m_dir.filePath(QStringLiteral("firestore.rules")));
        // A short write counts as a failure, so the emulator never starts with truncated rules.
        if (!file.open(QIODevice::WriteOnly) || file.write(rules) != rules.size()) {
            *reason = QStringLiteral("cannot write the rules file");
            return false;
        }
        file.close();
        // The emulator has to be told its port, so one is picked before it starts.
        m_port = freeLoopbackPort();
        makeProcess();
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        // The merged output goes to a log in the temporary folder instead of the test's output.
        m_process->setStandardOutputFile(m_dir.filePath(QStringLiteral("emulator.log")));
        m_process->start(java, {QStringLiteral("-cp"), jarPath(),
                                QStringLiteral("com.google.cloud.datastore.emulator.firestore.CloudFirestore"),
                                QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                                QString::number(m_port), QStringLiteral("--rules"), file.fileName(),
                                QStringLiteral("--project_id"), QStringLiteral("demo-lyra"),
                                QStringLiteral("--single_project_mode"), QStringLiteral("true")});
        // A failed start leaves running() false, so the loop below ends at once and reports that
        // the emulator did not come up.
        m_process->waitForStarted(10000);
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired() && running()) {
            // Ready means the root path answers with a body ending in "Ok"; no answer from a port
            // not yet open just waits 200 ms and tries again.
            if (rawHttp(m_port, "GET", "/").trimmed().endsWith("Ok"))
                return true;
            QThread::msleep(200);
        }
        *reason = QStringLiteral("the vendor's database emulator did not come up");
        // Stopping here keeps a half-started emulator from outliving the failed start.
        stop();
        return false;
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }
    quint16 port() const { return m_port; }

private:
    QTemporaryDir m_dir;
    quint16 m_port = 0;
};

// Runs the vendor's auth emulator through its command line tool with a generated config naming the
// port, and can switch on the emulator's email privacy setting once it is up.
class AuthEmulator : public PeerProcess {
public:
    // improvedEmailPrivacy: INVALID_LOGIN_CREDENTIALS instead of
    // EMAIL_NOT_FOUND / INVALID_PASSWORD.
    bool start(QString *reason, bool improvedEmailPrivacy = false)
    {
        const QString firebase = QStandardPaths::findExecutable(QStringLiteral("firebase"));
        if (firebase.isEmpty()) {
            *reason = QStringLiteral("the vendor's auth emulator is not installed (npm package firebase-tools)");
            return false;
        }
        // The port goes into the config file, so it is chosen before the file is written.
        m_port = freeLoopbackPort();
        QFile config(m_dir.filePath(QStringLiteral("firebase.json")));
        const QByteArray json = "{\"emulators\":{\"auth\":{\"host\":\"127.0.0.1\",\"port\":"
                                + QByteArray::number(m_port) + "},\"ui\":{\"enabled\":false}}}";
        if (!config.open(QIODevice::WriteOnly) || config.write(json) != json.size()) {
            *reason = QStringLiteral("cannot write firebase.json");
            return false;
        }
        config.close();
        // HOME and TMPDIR are pointed into the temporary folder below, so the tool's own files
        // stay out of the user's home and go with the folder.
        QDir(m_dir.path()).mkpath(QStringLiteral("home"));
        QDir(m_dir.path()).mkpath(QStringLiteral("tmp"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("TMPDIR"), m_dir.filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("NO_UPDATE_NOTIFIER"), QStringLiteral("1"));
        makeProcess();
        m_process->setProcessEnvironment(env);
        // Running inside the folder lets the tool find the config file written above.
        m_process->setWorkingDirectory(m_dir.path());
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->setStandardOutputFile(m_dir.filePath(QStringLiteral("emulator.log")));
        m_process->start(firebase, {QStringLiteral("emulators:start"), QStringLiteral("--project"),
                                    QStringLiteral("demo-lyra"), QStringLiteral("--only"), QStringLiteral("auth")});
        m_process->waitForStarted(10000);
        QDeadlineTimer deadline(90000);
        while (!deadline.hasExpired() && running()) {
            // Ready means a 200 from the project config path; any other status or no answer
            // retries after 300 ms until 90 seconds pass or the process exits.
            if (httpStatus(rawHttp(m_port, "GET", "/emulator/v1/projects/demo-lyra/config")) == 200) {
                if (!improvedEmailPrivacy)
                    return true;
                // The privacy setting can only be sent once the config path answers, so it is
                // patched here rather than put into the config file.
                const QByteArray answer = rawHttp(m_port, "PATCH", "/emulator/v1/projects/demo-lyra/config",
                                                  "{\"emailPrivacyConfig\":{\"enableImprovedEmailPrivacy\":true}}");
                if (httpStatus(answer) == 200)
                    return true;
                *reason = QStringLiteral("the auth emulator refused the privacy setting");
                stop();
                return false;
            }
            QThread::msleep(300);
        }
        *reason = QStringLiteral("the vendor's auth emulator did not come up (log: ") + m_dir.filePath("emulator.log")
                  + QLatin1Char(')');
        // The folder is kept so the log named in the reason still exists after the object goes.
        m_dir.setAutoRemove(false);
        stop();
        return false;
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }
    quint16 port() const { return m_port; }

private:
    QTemporaryDir m_dir;
    quint16 m_port = 0;
};

} // namespace lyra::testing
