// Amount texts: grouping, two-decimal rounding on the exact double, reading
// texts back, and the price value of catalogue texts.

#include "core/utilities/amount.h"
#include "core/utilities/format_split.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

using namespace lyra;

// Registers std::optional<double> with Qt's meta-type system so priceValueOfText_data can use it
// as a column type.
Q_DECLARE_METATYPE(std::optional<double>)

class TestAmount : public QObject {
    Q_OBJECT

private slots:
    void formatSplitGroups_data();
    void formatSplitGroups();
    void formatSplitRejects_data();
    void formatSplitRejects();

    void amountTextOfNumber_data();
    void amountTextOfNumber();
    void fixedTwoSpecialForms_data();
    void fixedTwoSpecialForms();
    void amountTextFailsWithoutComma_data();
    void amountTextFailsWithoutComma();

    void amountNumberReadsBack_data();
    void amountNumberReadsBack();
    void amountNumberRejects_data();
    void amountNumberRejects();
    void amountTextRoundTrips();

    void priceValueOfText_data();
    void priceValueOfText();
};

// formatSplit groups the part before the comma in threes from the right, using plain spaces, with
// a leading minus left out of the grouping. It keeps the first two characters after the comma.
void TestAmount::formatSplitGroups_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::addRow("zero") << "0,00" << "0,00";
    QTest::addRow("three digits, no space") << "999,99" << "999,99";
    QTest::addRow("four digits") << "1000,00" << "1 000,00";
    QTest::addRow("six digits") << "100000,00" << "100 000,00";
    QTest::addRow("seven digits") << "1234567,89" << "1 234 567,89";
    QTest::addRow("decimals cut, not rounded") << "1234,5678" << "1 234,56";
    QTest::addRow("decimals 99 cut") << "1,999" << "1,99";
    // "12,34,5" splits into three pieces, and only the first two are used.
    QTest::addRow("pieces after the second ignored") << "12,34,5" << "12,34";
    QTest::addRow("empty integer part") << ",50" << ",50";
    // Grouping counts characters of any kind: "abcd" is four, so one space goes after the first.
    QTest::addRow("characters, not digits") << "abcd,ef" << "a bcd,ef";
    QTest::addRow("minus kept out of grouping") << "-123,00" << "-123,00";
    QTest::addRow("minus before groups") << "-1234,50" << "-1 234,50";
    QTest::addRow("minus before six digits") << "-123456,00" << "-123 456,00";
}

void TestAmount::formatSplitGroups()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(formatSplit(input), expected);
}

// None of these texts has a piece of at least two characters after a comma, and formatSplit
// reports that as std::out_of_range.
void TestAmount::formatSplitRejects_data()
{
    QTest::addColumn<QString>("input");
    QTest::addRow("point instead of comma") << "1234.56";
    QTest::addRow("one decimal") << "12,5";
    QTest::addRow("second piece too short") << "1,2,3";
    QTest::addRow("nothing after comma") << "12,";
    QTest::addRow("empty") << "";
    QTest::addRow("NaN") << "NaN";
}

void TestAmount::formatSplitRejects()
{
    QFETCH(QString, input);
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, formatSplit(input));
}

// amountText rounds the exact stored double to cents, with halves going away from zero, and groups
// the result like formatSplit.
void TestAmount::amountTextOfNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::addRow("zero") << 0.0 << "0,00";
    QTest::addRow("negative zero") << -0.0 << "0,00";
    QTest::addRow("thousand") << 1000.0 << "1 000,00";
    QTest::addRow("one decimal") << 1234.5 << "1 234,50";
    QTest::addRow("line total") << 3703.5 << "3 703,50";
    QTest::addRow("three decimals") << 1234567.891 << "1 234 567,89";
    // Exact halves go up; round-half-even would give 0,12 / 0,62.
    QTest::addRow("exact half 0.125") << 0.125 << "0,13";
    QTest::addRow("exact half 0.625") << 0.625 << "0,63";
    QTest::addRow("exact half 0.375") << 0.375 << "0,38";
    // The doubles on either side of 0.125 show that only an exact half rounds up.
    QTest::addRow("just below half 0.125") << std::nextafter(0.125, 0.0) << "0,12";
    QTest::addRow("just above half 0.125") << std::nextafter(0.125, 1.0) << "0,13";
    // These decimals have no exact double; the stored value decides.
    QTest::addRow("2.675 lies below the half") << 2.675 << "2,67";
    QTest::addRow("next double above 2.675") << std::nextafter(2.675, 3.0) << "2,68";
    QTest::addRow("1.005 lies below the half") << 1.005 << "1,00";
    QTest::addRow("8.345 lies above the half") << 8.345 << "8,35";
    QTest::addRow("0.005 lies above the half") << 0.005 << "0,01";
    // Rounding 999.995 up carries into the integer part, which gains a digit and a new group.
    QTest::addRow("carry into a new group") << 999.995 << "1 000,00";
    QTest::addRow("9.995 lies below the half") << 9.995 << "9,99";
    // 562949953421312.125 is 2^49 + 1/8 and is exactly representable, so the half at the third
    // decimal is exact even at this size.
    QTest::addRow("large exact half") << 562949953421312.125 << "562 949 953 421 312,13";
    QTest::addRow("smallest subnormal") << std::numeric_limits<double>::denorm_min() << "0,00";
    QTest::addRow("1e20") << 1e20 << "100 000 000 000 000 000 000,00";
    // The expected digits are the exact value of the double just below 1e21, written out in fixed
    // form.
    QTest::addRow("largest below 1e21") << std::nextafter(1e21, 0.0) << "999 999 999 999 999 868 928,00";
    QTest::addRow("negative, grouped after the sign") << -1234.5 << "-1 234,50";
    QTest::addRow("negative half away from zero") << -0.125 << "-0,13";
    QTest::addRow("negative three digits") << -123.0 << "-123,00";
    // A negative value that rounds to zero is printed without a sign, the same as negative zero.
    QTest::addRow("tiny negative rounds to plain zero") << -0.001 << "0,00";
}

void TestAmount::amountTextOfNumber()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(amountText(value), expected);
}

// toFixedTwo writes a point decimal. NaN, the infinities and magnitudes from 1e21 up come back as
// words or in shortest exponent form instead of fixed digits.
void TestAmount::fixedTwoSpecialForms_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::addRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "NaN";
    QTest::addRow("infinity") << std::numeric_limits<double>::infinity() << "Infinity";
    QTest::addRow("minus infinity") << -std::numeric_limits<double>::infinity() << "-Infinity";
    QTest::addRow("1e21 exponent form") << 1e21 << "1e+21";
    QTest::addRow("shortest digits") << 1.5e21 << "1.5e+21";
    QTest::addRow("negative exponent form") << -2e22 << "-2e+22";
    QTest::addRow("three-digit exponent") << 1.2345678901234567e300 << "1.2345678901234567e+300";
    QTest::addRow("just below 1e21 stays fixed") << 9.99e20 << "999000000000000000000.00";
}

void TestAmount::fixedTwoSpecialForms()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(toFixedTwo(value), expected);
}

// For these values toFixedTwo gives text without a point, and amountText throws std::out_of_range
// instead of producing a figure.
void TestAmount::amountTextFailsWithoutComma_data()
{
    QTest::addColumn<double>("value");
    QTest::addRow("NaN") << std::numeric_limits<double>::quiet_NaN();
    QTest::addRow("infinity") << std::numeric_limits<double>::infinity();
    QTest::addRow("1e21") << 1e21;
}

void TestAmount::amountTextFailsWithoutComma()
{
    QFETCH(double, value);
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, amountText(value));
}

// amountNumber reads amount texts back, taking spaces as group separators and a comma or a point
// as the decimal.
void TestAmount::amountNumberReadsBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::addRow("grouped") << "1 234 567,89" << 1234567.89;
    QTest::addRow("zero") << "0,00" << 0.0;
    QTest::addRow("fixed delivery cost") << "1 000,00" << 1000.0;
    QTest::addRow("negative") << "-1 234,50" << -1234.5;
    QTest::addRow("point accepted") << "12.5" << 12.5;
}

void TestAmount::amountNumberReadsBack()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(amountNumber(text), expected);
}

// These texts throw AmountTextError. Only the plain space separates groups, so the no-break space
// is refused, and so is a trailing currency word.
void TestAmount::amountNumberRejects_data()
{
    QTest::addColumn<QString>("text");
    QTest::addRow("empty") << "";
    QTest::addRow("two separators") << "1,2,3";
    QTest::addRow("currency text") << "1 000,00 RUB";
    QTest::addRow("no-break space inside") << QStringLiteral("1\u00a0000,00");
    QTest::addRow("NaN") << "NaN";
    QTest::addRow("letters") << "abc";
}

void TestAmount::amountNumberRejects()
{
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(AmountTextError, amountNumber(text));
}

// The cents go up to 123456789012, so the round trip is also checked on twelve-digit amounts.
void TestAmount::amountTextRoundTrips()
{
    // Every hundredth written and read back is the same double as the
    // decimal it names.
    for (qint64 cents : {0LL, 1LL, 99LL, 100LL, 123456LL, 99999999LL, 123456789012LL}) {
        const double value = double(cents) / 100.0;
        QCOMPARE(amountNumber(amountText(value)), value);
    }
}

// priceValue trims white space and reads one number with an optional sign, a comma or point
// decimal and an optional exponent. Grouping, words, NaN, infinities, hex and trailing units all
// yield an empty optional.
void TestAmount::priceValueOfText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<double>>("expected");
    const std::optional<double> none;
    QTest::addRow("comma decimal") << "1234,5" << std::optional(1234.5);
    QTest::addRow("comma two decimals") << "100,00" << std::optional(100.0);
    QTest::addRow("point decimal") << "50.5" << std::optional(50.5);
    QTest::addRow("whole") << "80" << std::optional(80.0);
    QTest::addRow("white space around") << " \t12,5\n" << std::optional(12.5);
    QTest::addRow("exponent") << "1e3" << std::optional(1000.0);
    QTest::addRow("comma and exponent") << "1,5E+2" << std::optional(150.0);
    QTest::addRow("plus sign") << "+3" << std::optional(3.0);
    QTest::addRow("minus sign") << "-2,5" << std::optional(-2.5);
    QTest::addRow("no integer digits") << ",5" << std::optional(0.5);
    QTest::addRow("no fraction digits") << "5," << std::optional(5.0);
    // Out-of-range exponents are not refused: overflow gives an infinity of matching sign, and
    // underflow gives zero.
    QTest::addRow("overflow") << "1e400" << std::optional(HUGE_VAL);
    QTest::addRow("negative overflow") << "-1e400" << std::optional(-HUGE_VAL);
    QTest::addRow("underflow") << "1e-400" << std::optional(0.0);
    QTest::addRow("space inside") << "1 234,5" << none;
    QTest::addRow("second comma") << "1,234,5" << none;
    QTest::addRow("point and comma") << "1.234,5" << none;
    QTest::addRow("empty") << "" << none;
    QTest::addRow("blank") << "   " << none;
    QTest::addRow("separator only") << "," << none;
    QTest::addRow("sign only") << "-" << none;
    QTest::addRow("words") << QStringLiteral("по запросу") << none;
    QTest::addRow("NaN") << "NaN" << none;
    QTest::addRow("Infinity") << "Infinity" << none;
    QTest::addRow("inf") << "inf" << none;
    QTest::addRow("hexadecimal") << "0x1p3" << none;
    QTest::addRow("exponent without digits") << "1e" << none;
    QTest::addRow("exponent only") << "e5" << none;
    QTest::addRow("trailing unit") << QStringLiteral("12р") << none;
    QTest::addRow("double sign") << "--1" << none;
    QTest::addRow("non-ASCII digits") << QStringLiteral("\u0661\u0662") << none;
}

void TestAmount::priceValueOfText()
{
    QFETCH(QString, text);
    QFETCH(std::optional<double>, expected);
    const std::optional<double> value = priceValue(text);
    QCOMPARE(value.has_value(), expected.has_value());
    if (expected) {
        QCOMPARE(*value, *expected);
        // QCOMPARE treats 0.0 and -0.0 as equal, so signbit confirms the sign, for instance that
        // the underflow row gives positive zero.
        QCOMPARE(std::signbit(*value), std::signbit(*expected));
    }
}

QTEST_GUILESS_MAIN(TestAmount)
#include "test_amount.moc"
