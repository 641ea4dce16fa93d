// Rouble words: the worked examples, every group boundary, the word table's
// spelling, the helpers and the refused range.

#include "core/utilities/numeric_to_words.h"

#include <QTest>

#include <limits>
#include <stdexcept>

using namespace lyra;

// Checks the rouble wording produced by numToWords, along with the NumericToWords helpers behind
// it. The data-driven rows compare whole phrases across group boundaries, including teen and
// gender agreement and negatives. basicWords pins the spelling of each table word, and further
// slots check the split into three-digit groups, the hundreds/tens/low decomposition of one group,
// capitalize, and the std::out_of_range refusal for magnitudes of 10^15 and above. Each *_data
// slot feeds the slot of the same name by column name.
class TestNumericToWords : public QObject {
    Q_OBJECT

private slots:
    void numToWordsExamples_data();
    void numToWordsExamples();
    void basicWords();
    void splitToTriades_data();
    void splitToTriades();
    void groupParts_data();
    void groupParts();
    void outOfRangeRefused_data();
    void outOfRangeRefused();
    void capitalize_data();
    void capitalize();
};

void TestNumericToWords::numToWordsExamples_data()
{
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("expected");
    // The helper decodes the UTF-8 literal so the Cyrillic expected text compares correctly with
    // the QString result. The row name becomes the tag through "%s".
    const auto row = [](const char *name, qint64 n, const char *words) {
        QTest::addRow("%s", name) << n << QString::fromUtf8(words);
    };
    // The worked examples.
    row("0", 0, "Ноль рублей");
    row("1", 1, "Один рубль");
    row("2", 2, "Два рубля");
    row("5", 5, "Пять рублей");
    row("11", 11, "Одинадцать рублей");
    row("21", 21, "Двадцать один рубль");
    row("112", 112, "Сто двенадцать рублей");
    row("200", 200, "Двести рублей");
    row("1 000", 1000, "Одна тысяча рублей");
    row("1 001", 1001, "Одна тысяча один рубль");
    row("2 500", 2500, "Две тысячи пятьсот рублей");
    row("3 004", 3004, "Три тысячи четыре рубля");
    row("20 000", 20000, "Двадцать тысяч рублей");
    row("21 000", 21000, "Двадцать одна тысяча рублей");
    row("45 678", 45678, "Сорок пять тысяч шестьсот семьдесят восемь рублей");
    row("1 000 000", 1000000, "Один миллион рублей");
    row("1 000 001", 1000001, "Один миллион один рубль");
    row("2 000 000 000", 2000000000, "Два миллиарда рублей");
    // Teens take "many" in every group, and the rouble word follows suit.
    row("11 000", 11000, "Одинадцать тысяч рублей");
    row("12 000", 12000, "Двенадцать тысяч рублей");
    row("13 000", 13000, "Тринадцать тысяч рублей");
    row("14 000", 14000, "Четырнадцать тысяч рублей");
    row("12", 12, "Двенадцать рублей");
    row("111 000", 111000, "Сто одинадцать тысяч рублей");
    row("4 000", 4000, "Четыре тысячи рублей");
    row("5 000", 5000, "Пять тысяч рублей");
    // 22 ends in 2 and so takes "рубля", as 2 does. 12 above, a teen, takes "рублей" instead.
    row("22", 22, "Двадцать два рубля");
    row("11 000 000", 11000000, "Одинадцать миллионов рублей");
    // Female forms only in the thousands group.
    row("2 002 000", 2002000, "Два миллиона две тысячи рублей");
    row("2 002", 2002, "Две тысячи два рубля");
    row("1 001 000", 1001000, "Один миллион одна тысяча рублей");
    // The LL suffix is needed because 3 002 000 000 does not fit a 32-bit int.
    row("3 002 000 000", 3002000000LL, "Три миллиарда два миллиона рублей");
    row("1 000 000 001 001", 1000000001001LL, "Один триллион одна тысяча один рубль");
    // Empty groups add no words.
    row("5 000 017", 5000017, "Пять миллионов семнадцать рублей");
    row("1 000 000 000 000", 1000000000000LL, "Один триллион рублей");
    row("2 000 000 000 003", 2000000000003LL, "Два триллиона три рубля");
    row("largest", 999999999999999LL,
        "Девятьсот девяносто девять триллионов девятьсот девяносто девять миллиардов "
        "девятьсот девяносто девять миллионов девятьсот девяносто девять тысяч "
        "девятьсот девяносто девять рублей");
    // Negative: "минус" and the magnitude.
    row("-1", -1, "Минус один рубль");
    row("-2 500", -2500, "Минус две тысячи пятьсот рублей");
    // -999 999 999 999 999 is the lowest accepted value. One step further is refused in
    // outOfRangeRefused.
    row("most negative", -999999999999999LL,
        "Минус девятьсот девяносто девять триллионов девятьсот девяносто девять миллиардов "
        "девятьсот девяносто девять миллионов девятьсот девяносто девять тысяч "
        "девятьсот девяносто девять рублей");
}

void TestNumericToWords::numToWordsExamples()
{
    QFETCH(qint64, n);
    QFETCH(QString, expected);
    QCOMPARE(numToWords(n), expected);
}

void TestNumericToWords::basicWords()
{
    // Each word of the table as the product writes it (a typo here would
    // reach every invoice).
    const char *const units[] = {
        "ноль", "один", "два", "три", "четыре", "пять", "шесть", "семь", "восемь", "девять",
        "десять", "одинадцать", "двенадцать", "тринадцать", "четырнадцать", "пятнадцать",
        "шестнадцать", "семнадцать", "восемнадцать", "девятнадцать"};
    const char *const tens[] = {"двадцать", "тридцать", "сорок", "пятьдесят", "шестьдесят",
                                "семьдесят", "восемьдесят", "девяносто"};
    const char *const hundreds[] = {"сто", "двести", "триста", "четыреста", "пятьсот",
                                    "шестьсот", "семьсот", "восемьсот", "девятьсот"};
    // The member toWords returns lowercase words without the currency word, unlike numToWords.
    const NumericToWords converter;
    for (int n = 0; n < 20; ++n)
        QCOMPARE(converter.toWords(n), QString::fromUtf8(units[n]));
    // i from 0 to 7 gives 20, 30, …, 90, matching the eight entries of tens.
    for (int i = 0; i < 8; ++i)
        QCOMPARE(converter.toWords(20 + 10 * i), QString::fromUtf8(tens[i]));
    // i from 0 to 8 gives 100, 200, …, 900, matching the nine entries of hundreds.
    for (int i = 0; i < 9; ++i)
        QCOMPARE(converter.toWords(100 + 100 * i), QString::fromUtf8(hundreds[i]));
    // In the thousands, toWords uses the female "одна"/"две" and the form "тысячи" for 2 and 3.
    QCOMPARE(converter.toWords(1000), QStringLiteral("одна тысяча"));
    QCOMPARE(converter.toWords(2000), QStringLiteral("две тысячи"));
    QCOMPARE(converter.toWords(3000), QStringLiteral("три тысячи"));
}

void TestNumericToWords::splitToTriades_data()
{
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QStringList>("expected");
    QTest::addRow("one group") << qint64(123) << QStringList{"123"};
    QTest::addRow("short head") << qint64(1234567) << QStringList{"1", "234", "567"};
    // Inner groups keep their zero padding ("000"); only the leading group has no padding.
    QTest::addRow("zeros kept") << qint64(1000) << QStringList{"1", "000"};
    QTest::addRow("two-digit head") << qint64(45678) << QStringList{"45", "678"};
    QTest::addRow("full head") << qint64(123456) << QStringList{"123", "456"};
    // Zero still yields one group, not an empty list.
    QTest::addRow("zero") << qint64(0) << QStringList{"0"};
    QTest::addRow("largest") << qint64(999999999999999LL)
                             << QStringList{"999", "999", "999", "999", "999"};
}

void TestNumericToWords::splitToTriades()
{
    QFETCH(qint64, n);
    QFETCH(QStringList, expected);
    QCOMPARE(NumericToWords::splitToTriades(n), expected);
}

void TestNumericToWords::groupParts_data()
{
    QTest::addColumn<int>("v");
    QTest::addColumn<int>("hundreds");
    QTest::addColumn<int>("tens");
    QTest::addColumn<int>("low");
    QTest::addRow("0") << 0 << 0 << 0 << 0;
    QTest::addRow("7") << 7 << 0 << 0 << 7;
    // For 215 the teen 15 stays whole as the low part and tens is 0, since teens have their own
    // words.
    QTest::addRow("teen stays whole") << 215 << 200 << 0 << 15;
    QTest::addRow("19") << 19 << 0 << 0 << 19;
    // 20 goes wholly to tens, leaving low at 0.
    QTest::addRow("20") << 20 << 0 << 20 << 0;
    QTest::addRow("99") << 99 << 0 << 90 << 9;
    QTest::addRow("100") << 100 << 100 << 0 << 0;
    // For 110 the 10 is the low part, not tens, because tens covers 20 to 90 only.
    QTest::addRow("110") << 110 << 100 << 0 << 10;
    QTest::addRow("120") << 120 << 100 << 20 << 0;
    QTest::addRow("999") << 999 << 900 << 90 << 9;
}

void TestNumericToWords::groupParts()
{
    QFETCH(int, v);
    QFETCH(int, hundreds);
    QFETCH(int, tens);
    QFETCH(int, low);
    QCOMPARE(NumericToWords::hundredFromTriade(v), hundreds);
    QCOMPARE(NumericToWords::decimalFromTriade(v), tens);
    QCOMPARE(NumericToWords::lowNumberFromTriade(v), low);
}

void TestNumericToWords::outOfRangeRefused_data()
{
    QTest::addColumn<qint64>("n");
    // This is the boundary row: 10^15 is one more than the largest accepted value.
    QTest::addRow("10^15") << qint64(1000000000000000LL);
    QTest::addRow("-10^15") << qint64(-1000000000000000LL);
    // The qint64 extremes are refused as well. The minimum has no positive counterpart in qint64.
    QTest::addRow("int64 max") << std::numeric_limits<qint64>::max();
    QTest::addRow("int64 min") << std::numeric_limits<qint64>::min();
}

void TestNumericToWords::outOfRangeRefused()
{
    QFETCH(qint64, n);
    // Each row must throw std::out_of_range from both the free function and the member.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, numToWords(n));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, NumericToWords().toWords(n));
}

void TestNumericToWords::capitalize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Only the first character is raised and the rest is lowered, here in Cyrillic.
    QTest::addRow("rest lowered") << QStringLiteral("пЯТЬ РУБЛЕЙ") << QStringLiteral("Пять рублей");
    QTest::addRow("latin") << "hELLO" << "Hello";
    QTest::addRow("one letter") << "a" << "A";
    // A leading digit is left as it is, but the rest is still lowered.
    QTest::addRow("digit first") << "1ABC" << "1abc";
    // Empty input gives empty output.
    QTest::addRow("empty") << "" << "";
}

void TestNumericToWords::capitalize()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The lyra:: qualification is needed because the slot's own name, capitalize, would hide the
    // free function.
    QCOMPARE(lyra::capitalize(text), expected);
}

QTEST_GUILESS_MAIN(TestNumericToWords)
#include "test_numeric_to_words.moc"
