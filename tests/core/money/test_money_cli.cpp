// `lyra words` and `lyra amount` through the real binary: output, exit
// statuses, and nothing on stdout when the input is refused.

#include <QProcess>
#include <QTest>

// Runs the lyra command-line binary, whose path comes from the LYRA_CLI_PATH macro, once per data
// row. Each run checks the exit status, the exit code and the exact standard output. The words
// rows turn rouble amounts into words and cover range edges, malformed input and wrong argument
// counts. The amount rows print grouped figures with a comma and two decimals. commands_data
// builds the table and commands reads it back through QFETCH, so the column names and types in
// both must stay in step.
class TestMoneyCli : public QObject {
    Q_OBJECT

private slots:
    void commands_data();
    void commands();
};

void TestMoneyCli::commands_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stdOut");
    QTest::addRow("words") << QStringList{"words", "2500"} << 0
                           << QStringLiteral("Две тысячи пятьсот рублей\n");
    QTest::addRow("words zero") << QStringList{"words", "0"} << 0 << QStringLiteral("Ноль рублей\n");
    QTest::addRow("words largest") << QStringList{"words", "999999999999999"} << 0
                                   << QStringLiteral("Девятьсот девяносто девять триллионов девятьсот девяносто "
                                                     "девять миллиардов девятьсот девяносто девять миллионов "
                                                     "девятьсот девяносто девять тысяч девятьсот девяносто "
                                                     "девять рублей\n");
    QTest::addRow("words negative") << QStringList{"words", "-21"} << 0
                                    << QStringLiteral("Минус двадцать один рубль\n");
    // 10^15 is one past the largest accepted magnitude, 999 999 999 999 999. It is refused with
    // exit code 2 and prints nothing on stdout.
    QTest::addRow("words 10^15") << QStringList{"words", "1000000000000000"} << 2 << QString();
    QTest::addRow("words beyond 64 bits") << QStringList{"words", "99999999999999999999"} << 2 << QString();
    QTest::addRow("words fraction") << QStringList{"words", "12.5"} << 2 << QString();
    QTest::addRow("words text") << QStringList{"words", "abc"} << 2 << QString();
    QTest::addRow("words empty") << QStringList{"words", ""} << 2 << QString();
    // A wrong argument count gives exit code 1. Code 2 is kept for an argument that is present but
    // unparsable or out of range.
    QTest::addRow("words missing") << QStringList{"words"} << 1 << QString();
    QTest::addRow("words extra") << QStringList{"words", "1", "2"} << 1 << QString();
    QTest::addRow("amount") << QStringList{"amount", "1234567.891"} << 0 << QStringLiteral("1 234 567,89\n");
    // 0.125 becomes 0,13, so an exact half rounds up here.
    QTest::addRow("amount half") << QStringList{"amount", "0.125"} << 0 << QStringLiteral("0,13\n");
    // The row expects 2,67 rather than 2,68. It treats 2.675 as lying below the half, which is
    // where its nearest double lies.
    QTest::addRow("amount below half") << QStringList{"amount", "2.675"} << 0 << QStringLiteral("2,67\n");
    QTest::addRow("amount negative") << QStringList{"amount", "-1234.5"} << 0 << QStringLiteral("-1 234,50\n");
    QTest::addRow("amount 1e21") << QStringList{"amount", "1e21"} << 2 << QString();
    QTest::addRow("amount text") << QStringList{"amount", "abc"} << 2 << QString();
    QTest::addRow("amount missing") << QStringList{"amount"} << 1 << QString();
}

void TestMoneyCli::commands()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, stdOut);
    QProcess process;
    process.start(QStringLiteral(LYRA_CLI_PATH), args);
    // After 20 seconds a hung binary fails the row instead of blocking the whole run.
    QVERIFY(process.waitForFinished(20000));
    // NormalExit rules out a crash before the exit code is compared.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    // Failure rows expect an empty QString, which is how "nothing on stdout" is checked.
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), stdOut);
    // Any nonzero exit must leave a message on stderr; its wording is not pinned.
    if (exitCode != 0)
        QVERIFY(!process.readAllStandardError().isEmpty());
}

// A guiless main creates only a QCoreApplication, which is enough for QProcess.
QTEST_GUILESS_MAIN(TestMoneyCli)
#include "test_money_cli.moc"
