// `lyra box dump FILE`: the JSON lines, the summary, exit statuses, and that
// it never changes, locks or repairs the file.

#include "frame_bytes.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

using namespace fixture;

namespace {

// Holds the exit status and both output streams of one finished run of the tool.
struct Run {
    int exitCode;
    QByteArray out;
    QByteArray err;
};

// Starts the tool with the given arguments and waits at most 30000 ms. Both streams are read only
// after the wait, so they hold what the process wrote by then.
Run dump(const QStringList &args)
{
    QProcess tool;
    tool.start(QStringLiteral(LYRA_TOOL), args);
    tool.waitForFinished(30000);
    return {tool.exitCode(), tool.readAllStandardOutput(), tool.readAllStandardError()};
}

QByteArray hardware(const QStringList &texts)
{
    return hardwareValue(texts);
}

} // namespace

class TestBoxDump : public QObject {
    Q_OBJECT

private:
    // One temporary directory serves the whole test object. Every file written by write, including
    // those made in failures_data, lives here and is removed along with it.
    QTemporaryDir m_dir;

    // Truncating means a reused name gets only the new bytes. The full path is returned so it can
    // be passed straight to the tool.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
        return path;
    }

private slots:
    // Seven complete frames followed by a cut tail. Key 2 is written twice, so the later "two"
    // replaces "два" and counts one deletion. The valueless frame for key 5 removes it and counts
    // a second. That leaves four entries: integer keys in ascending order, then the text key.
    // autoIncrement is 5, the largest integer key. validBytes stops before the damaged tail, while
    // fileBytes includes it.
    void linesInKeyOrderAndSummary()
    {
        QStringList texts;
        for (int i = 0; i < 16; ++i)
            texts.append(QString());
        texts[0] = QStringLiteral("01.12.2026");
        texts[4] = QStringLiteral("Кабель \"ВВГ\"\n3x2,5");
        // The first ten bytes of a frame cannot form a whole frame, so loading stops before them
        // and the dump still exits with 0.
        const QByteArray damagedTail = makeFrame(intKey(9), intValue(1)).left(10);
        const QByteArray file = makeFrame(intKey(2), textValue(QStringLiteral("два")))
            + makeFrame(textKey("name"), intValue(-3))
            + makeFrame(intKey(0), hardware(texts))
            + makeFrame(intKey(1), cartItemValue(texts, 4))
            + makeFrame(intKey(5), byte(0))
            + makeFrame(intKey(2), textValue(QByteArray("two")))
            + makeFrame(intKey(5)) + damagedTail;
        const QString path = write(QStringLiteral("data.vesk"), file);
        const QDateTime modified = QFileInfo(path).lastModified();

        const Run run = dump({QStringLiteral("box"), QStringLiteral("dump"), path});
        QCOMPARE(run.exitCode, 0);
        // The sixteen texts appear as one JSON array: quotes and the newline are escaped, and
        // Cyrillic stays as UTF-8.
        const QString fields = QStringLiteral(
            "[\"01.12.2026\",\"\",\"\",\"\",\"Кабель \\\"ВВГ\\\"\\n3x2,5\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"]");
        const QStringList expected{
            QStringLiteral("{\"key\":0,\"value\":{\"type\":\"Hardware\",\"fields\":%1}}").arg(fields),
            QStringLiteral("{\"key\":1,\"value\":{\"type\":\"CartItem\",\"fields\":%1,\"count\":4}}").arg(fields),
            QStringLiteral("{\"key\":2,\"value\":\"two\"}"),
            QStringLiteral("{\"key\":\"name\",\"value\":-3}"),
            QStringLiteral("{\"entries\":4,\"frames\":7,\"deleted\":2,\"autoIncrement\":5,\"validBytes\":%1,\"fileBytes\":%2}")
                .arg(file.size() - damagedTail.size())
                .arg(file.size()),
        };
        // Skipping empty parts makes the trailing newline irrelevant, so each entry and the
        // summary must be exactly one line.
        QCOMPARE(QString::fromUtf8(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);

        // Read only: same bytes, same time, no lock file, no repair.
        QFile check(path);
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), file);
        QCOMPARE(QFileInfo(path).lastModified(), modified);
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("data.lock"))));
    }

    void emptyFile()
    {
        const Run run = dump({QStringLiteral("box"), QStringLiteral("dump"), write(QStringLiteral("e.vesk"), {})});
        QCOMPARE(run.exitCode, 0);
        // With no frames there is no integer key, and autoIncrement is reported as -1.
        QCOMPARE(run.out.trimmed(), QByteArray("{\"entries\":0,\"frames\":0,\"deleted\":0,\"autoIncrement\":-1,\"validBytes\":0,\"fileBytes\":0}"));
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("message");
        // The first frame takes 22 bytes, so the undecodable second frame starts at offset 22.
        // Decoding and read errors exit with 2, usage errors with 1.
        const QString bad = write(QStringLiteral("bad.vesk"), makeFrame(intKey(0), intValue(1)) + makeFrame(intKey(1), byte(50)));
        QTest::addRow("undecodable frame") << QStringList{"box", "dump", bad} << 2
                                           << QByteArray("The frame at offset 22 cannot be decoded");
        QTest::addRow("missing file") << QStringList{"box", "dump", m_dir.filePath("none.vesk")} << 2
                                      << QByteArray("cannot read");
        QTest::addRow("no file argument") << QStringList{"box", "dump"} << 1 << QByteArray("usage");
        // A sub-command other than dump is a usage error, even when it names a readable file.
        QTest::addRow("unknown sub-command") << QStringList{"box", "load", bad} << 1 << QByteArray("usage");
    }

    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, message);
        const Run run = dump(args);
        QCOMPARE(run.exitCode, exitCode);
        // Nothing may reach standard output on failure, not even a partial line. The message is
        // expected on standard error.
        QVERIFY(run.out.isEmpty());
        // On failure, the tool's standard error is printed as the explanation.
        QVERIFY2(run.err.contains(message), run.err.constData());
    }
};

QTEST_GUILESS_MAIN(TestBoxDump)
#include "test_box_dump.moc"
