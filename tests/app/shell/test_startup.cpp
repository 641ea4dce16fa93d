// Start-up as a process: the box directory made on first start, a start
// refused while another instance holds the cart, an undecodable cart, bad
// options. Nothing is shown in the failing cases: the process ends non-zero.

#include "core/store/frame_format.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Each case starts the built program as a child process and gives it its own QTemporaryDir, so
// carts and locks from one case never meet another.
class StartupTest : public QObject {
    Q_OBJECT

private:
    // The path is fixed at build time from LYRA_BINARY_DIR, so the cases run whatever program was
    // built there.
    static QString program() { return QStringLiteral(LYRA_BINARY_DIR "/src/app/lyra-order"); }

    // exitCode stays -1 when the process timed out or crashed, which lets callers tell those cases
    // from a real non-zero exit.
    struct Run {
        int exitCode = -1;
        QString output;
    };

    // Every run gets the --backend option before args, is waited on for up to timeoutMs, and
    // returns stdout and stderr as one text.
    static Run run(const QStringList &args, int timeoutMs = 30000)
    {
        QProcess process;
        // Merging the channels lets a check search one string for a message, whichever stream the
        // program writes it to.
        process.setProcessChannelMode(QProcess::MergedChannels);
        // A backend nobody listens on: start-up itself makes no request.
        process.start(program(), QStringList{QStringLiteral("--backend"), QStringLiteral("http://127.0.0.1:9")} + args);
        Run result;
        // On timeout the child is killed and reaped before returning, so no leftover process keeps
        // holding a cart for later cases.
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            result.output = QStringLiteral("timed out");
            return result;
        }
        // A crash maps to -1 instead of whatever exitCode() reports, so the checks "!= 0 && != -1"
        // below mean a refusal with an exit code, not a crash or a hang.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.output = QString::fromUtf8(process.readAll());
        return result;
    }

private slots:
    void firstStartMakesTheBoxDirectory()
    {
        QTemporaryDir temp;
        // "deep/Documents" does not exist yet, so this case shows that start-up creates missing
        // parent directories too.
        const QString documents = temp.filePath(QStringLiteral("deep/Documents"));
        const Run result = run({QStringLiteral("--documents-dir"), documents, QStringLiteral("--quit-after"),
                                QStringLiteral("200"), QStringLiteral("--screenshot"),
                                temp.filePath(QStringLiteral("first.png"))});
        QVERIFY2(result.exitCode == 0, qPrintable(result.output));
        QVERIFY(QFile::exists(documents + QStringLiteral("/cart.vesk")));
        // A non-empty screenshot shows that a window was drawn before the program quit by itself.
        QVERIFY(QFile(temp.filePath(QStringLiteral("first.png"))).size() > 0);
        // The lock goes with the process; a later start opens the same cart.
        const Run again = run({QStringLiteral("--documents-dir"), documents, QStringLiteral("--quit-after"),
                               QStringLiteral("100")});
        QVERIFY2(again.exitCode == 0, qPrintable(again.output));
    }

    void secondInstanceStops()
    {
        QTemporaryDir temp;
        QProcess first;
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.start(program(), {QStringLiteral("--backend"), QStringLiteral("http://127.0.0.1:9"),
                                QStringLiteral("--documents-dir"), temp.path(), QStringLiteral("--quit-after"),
                                QStringLiteral("20000")});
        QVERIFY(first.waitForStarted());
        // Waiting for the cart file makes sure the first instance has opened its box before the
        // second starts; the short wait after it adds a margin.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(temp.filePath(QStringLiteral("cart.vesk"))), 15000);
        QTest::qWait(300);

        // If the second instance waited for the lock instead of refusing, it would hit the 15000
        // ms timeout, and exitCode -1 would fail the check below.
        const Run second = run({QStringLiteral("--documents-dir"), temp.path(), QStringLiteral("--quit-after"),
                                QStringLiteral("5000")},
                               15000);
        QVERIFY2(second.exitCode != 0 && second.exitCode != -1, qPrintable(second.output));
        QVERIFY2(second.output.contains(QStringLiteral("cart box")), qPrintable(second.output));

        // The first instance is killed rather than left to run until its --quit-after ends, so the
        // case ends at once.
        first.kill();
        first.waitForFinished();
    }

    void undecodableCartStops()
    {
        QTemporaryDir temp;
        // One frame with a right checksum whose value names a record type
        // that has no codec: integer key 0, type byte 7.
        QByteArray frame;
        // Appends v least significant byte first, four bytes in all.
        auto putUint32 = [&frame](quint32 v) {
            for (int i = 0; i < 4; ++i)
                frame.append(char((v >> (8 * i)) & 0xFF));
        };
        putUint32(14);
        frame.append(char(0));
        putUint32(0);
        frame.append(char(7));
        // The checksum is taken over every byte appended so far and then appended itself, so the
        // frame passes its checksum and start-up can only fail while decoding the value.
        putUint32(lyra::store::frame::checksum(frame));
        // The cart is written before start-up, so the program finds it as existing stored data.
        QFile file(temp.filePath(QStringLiteral("cart.vesk")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(frame);
        file.close();

        const Run result = run({QStringLiteral("--documents-dir"), temp.path(), QStringLiteral("--quit-after"),
                                QStringLiteral("5000")},
                               15000);
        QVERIFY2(result.exitCode != 0 && result.exitCode != -1, qPrintable(result.output));
        QVERIFY2(result.output.contains(QStringLiteral("cart box")), qPrintable(result.output));
    }

    // Each row gives the arguments, the exit code expected, and a piece of text the merged output
    // must contain.
    void options_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::addRow("version") << QStringList{QStringLiteral("--version")} << 0 << QStringLiteral(LYRA_VERSION);
        QTest::addRow("unknown shell") << QStringList{QStringLiteral("--shell"), QStringLiteral("tablet")} << 1
                                       << QStringLiteral("--shell is desktop or mobile");
        QTest::addRow("quit-after not a number") << QStringList{QStringLiteral("--quit-after"), QStringLiteral("soon")}
                                                 << 1 << QStringLiteral("--quit-after");
    }
    // run() still puts --backend before each row's args, so every row is checked next to a valid
    // backend option.
    void options()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        const Run result = run(args);
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY2(result.output.contains(output), qPrintable(result.output));
    }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "test_startup.moc"
