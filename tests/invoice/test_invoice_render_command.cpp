// `lyra invoice render ORDER.json OUT.pdf`, run as a process.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A complete, valid order for the render command. badInput_data copies it and breaks one member
// per row, so each bad case differs from a known good input in one place only. invoiceNumber
// 123456789 has nine digits, and the stdout line expected in rendersReproducibly, "Счет
// ГКП1-123456789", is built from it.
QJsonObject order()
{
    return QJsonObject{
        {"couponText", "0"},
        {"buyerLine", "ИП Петров, ИНН 7701234567, г. Тверь, ул. Советская, д. 5, тел: 8-900-000-00-00"},
        {"deliveryText", "Самовывоз г.Москва 1я ул.Складская д.4"},
        {"deliveryCostText", "0,00"},
        {"totalText", "2 500,00"},
        {"vatText", "416,67"},
        {"amountInWords", "Две тысячи пятьсот рублей 00 копеек"},
        {"dateText", "05.03.2024"},
        {"cartRows", QJsonArray{QJsonArray{"1", "Розетка", "2 шт", "1 250,00", "2 500,00", "5 дней"}}},
        {"lineCountText", "1"},
        {"invoiceNumber", 123456789},
    };
}

// exitCode stays -1 when the process did not end normally (a crash, or still running after the
// wait), so a failed run can never pass as exit code 0.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the tool with args and blocks for at most 60 s. It then reads the exit code and decodes
// both output streams as UTF-8.
Run lyra(const QStringList &args)
{
    QProcess process;
    // LYRA_CLI runs the checks against another build of the tool.
    process.start(qEnvironmentVariable("LYRA_CLI", QStringLiteral(LYRA_CLI_PATH)), args);
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

class TestInvoiceRenderCommand : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes bytes to a file of that name in the temporary folder, replacing any earlier content,
    // and returns the full path. The folder lives as long as the test object, so rows that reuse a
    // name overwrite each other's file.
    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    }

private slots:
    // Renders one order twice, more than a second apart, and requires byte-identical PDFs, so
    // nothing in the output may depend on the time of rendering.
    void rendersReproducibly()
    {
        const QString json = write(QStringLiteral("order.json"), QJsonDocument(order()).toJson());
        QByteArray outputs[2];
        for (int i = 0; i < 2; ++i) {
            const QString pdf = m_dir.filePath(QStringLiteral("out%1.pdf").arg(i));
            const Run run = lyra({QStringLiteral("invoice"), QStringLiteral("render"), json, pdf});
            QCOMPARE(run.exitCode, 0);
            QCOMPARE(run.out, QStringLiteral("Счет ГКП1-123456789\n"));
            QFile file(pdf);
            QVERIFY(file.open(QIODevice::ReadOnly));
            outputs[i] = file.readAll();
            QVERIFY(outputs[i].startsWith("%PDF-"));
            // A second later the clock would differ; the bytes must not.
            if (i == 0)
                QTest::qWait(1100);
        }
        QVERIFY(outputs[0] == outputs[1]);
    }

    // Each row pairs a broken input with a fragment that stderr must contain. The empty fragment
    // of "not JSON" is contained in any text, so that row checks only the exit code, the empty
    // stdout and the missing PDF.
    void badInput_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        QJsonObject missing = order();
        missing.remove(QStringLiteral("vatText"));
        QJsonObject badRows = order();
        badRows[QStringLiteral("cartRows")] = QJsonArray{QJsonArray{"1", 2}};
        QJsonObject badNumber = order();
        badNumber[QStringLiteral("invoiceNumber")] = 12345;
        QTest::addRow("not JSON") << QByteArray("{\"couponText\": ") << QString();
        QTest::addRow("member missing") << QJsonDocument(missing).toJson() << QStringLiteral("vatText: missing");
        QTest::addRow("cell not a text") << QJsonDocument(badRows).toJson()
                                         << QStringLiteral("cartRows[0][1]: not a string");
        QTest::addRow("number not nine digits") << QJsonDocument(badNumber).toJson()
                                                << QStringLiteral("invoiceNumber");
    }

    void badInput()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        // Every row uses the same output path. The final check that no file exists there shows
        // that the command refuses before it writes anything.
        const QString pdf = m_dir.filePath(QStringLiteral("bad.pdf"));
        const Run run = lyra({QStringLiteral("invoice"), QStringLiteral("render"),
                              write(QStringLiteral("bad.json"), json), pdf});
        // Exit code 2 marks rejected input, apart from the code 1 that usage() expects for a wrong
        // argument list.
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(!QFile::exists(pdf));
    }

    void usage()
    {
        // Only one argument follows "render", where the command needs an input and an output path.
        QCOMPARE(lyra({QStringLiteral("invoice"), QStringLiteral("render"), QStringLiteral("only-one")}).exitCode, 1);
    }
};

QTEST_GUILESS_MAIN(TestInvoiceRenderCommand)
#include "test_invoice_render_command.moc"
