#include "core/utilities/amount.h"

#include "core/utilities/format_split.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace lyra {

namespace {

// The largest number of fraction digits the exact decimal expansion of a
// double can have (the smallest subnormal is 2^-1074).
constexpr int kMaxFractionDigits = 1074;

// Two decimals of a finite magnitude below 1e21, rounded half up on its exact
// decimal expansion.
std::string fixedTwoOfMagnitude(double magnitude)
{
    int exponent = 0;
    std::frexp(magnitude, &exponent);
    // magnitude = M * 2^(exponent - 53) with an integer M, so 53 - exponent
    // fraction digits hold it exactly; with that precision to_chars does not
    // round at all.
    const int precision = std::clamp(53 - exponent, 3, kMaxFractionDigits);
    char buffer[kMaxFractionDigits + 64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                      std::chars_format::fixed, precision);
    const std::string_view exact(buffer, result.ptr - buffer);
    const std::size_t point = exact.find('.');

    // Digits of the value in hundredths, truncated; then round on the third
    // decimal: a 5 or more there means the rest is at least half a hundredth.
    std::string hundredths(exact.substr(0, point));
    hundredths += exact.substr(point + 1, 2);
    if (exact[point + 3] >= '5') {
        std::size_t i = hundredths.size();
        while (i > 0) {
            --i;
            if (hundredths[i] == '9') {
                hundredths[i] = '0';
            } else {
                ++hundredths[i];
                break;
            }
            if (i == 0)
                hundredths.insert(hundredths.begin(), '1');
        }
    }
    hundredths.insert(hundredths.size() - 2, 1, '.');
    return hundredths;
}

} // namespace

QString toFixedTwo(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");

    const double magnitude = std::fabs(value);
    if (magnitude >= 1e21) {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                          std::chars_format::scientific);
        return QString::fromLatin1(buffer, result.ptr - buffer);
    }

    const std::string digits = fixedTwoOfMagnitude(magnitude);
    const bool zero = digits.find_first_not_of("0.") == std::string::npos;
    QString text = QString::fromLatin1(digits.data(), qsizetype(digits.size()));
    if (value < 0 && !zero)
        text.prepend(QLatin1Char('-'));
    return text;
}

QString amountText(double value)
{
    QString text = toFixedTwo(value);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point >= 0)
        text[point] = QLatin1Char(',');
    return formatSplit(text);
}

double amountNumber(const QString &text)
{
    QString plain = text;
    plain.remove(QLatin1Char(' '));
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    const std::optional<double> value = parseDecimal(plain);
    if (!value)
        throw AmountTextError("not an amount text: \"" + text.toStdString() + "\"");
    return *value;
}

std::optional<double> parseDecimal(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    std::string ascii;
    ascii.reserve(std::size_t(trimmed.size()));
    for (QChar c : trimmed) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
        ascii += char(c.unicode());
    }

    // Check the grammar ourselves: from_chars would also take "inf", "nan"
    // and hexadecimal forms, and stops silently before trailing garbage.
    std::size_t i = 0;
    bool negative = false;
    if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-')) {
        negative = ascii[i] == '-';
        ++i;
    }
    const std::size_t numberStart = i;
    std::size_t integerDigits = 0;
    std::size_t leadingZeros = 0; // zeros before the first significant digit
    bool significant = false;
    while (i < ascii.size() && ascii[i] >= '0' && ascii[i] <= '9') {
        if (ascii[i] != '0')
            significant = true;
        if (significant)
            ++integerDigits;
        ++i;
    }
    std::size_t mantissaDigits = i - numberStart;
    if (i < ascii.size() && ascii[i] == '.') {
        ++i;
        const std::size_t fractionStart = i;
        while (i < ascii.size() && ascii[i] >= '0' && ascii[i] <= '9') {
            if (ascii[i] != '0')
                significant = true;
            else if (!significant)
                ++leadingZeros;
            ++i;
        }
        mantissaDigits += i - fractionStart;
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    long long exponent = 0;
    if (i < ascii.size() && (ascii[i] == 'e' || ascii[i] == 'E')) {
        ++i;
        bool exponentNegative = false;
        if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-')) {
            exponentNegative = ascii[i] == '-';
            ++i;
        }
        const std::size_t exponentStart = i;
        while (i < ascii.size() && ascii[i] >= '0' && ascii[i] <= '9') {
            exponent = std::min(exponent * 10 + (ascii[i] - '0'), 1'000'000'000LL);
            ++i;
        }
        if (i == exponentStart)
            return std::nullopt;
        if (exponentNegative)
            exponent = -exponent;
    }
    if (i != ascii.size())
        return std::nullopt;

    double value = 0.0;
    const auto result = std::from_chars(ascii.data() + numberStart, ascii.data() + ascii.size(),
                                        value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Out of range either way: the position of the first significant
        // digit tells whether the number is too large or too small.
        const long long scale = (integerDigits > 0 ? (long long)integerDigits
                                                   : -(long long)leadingZeros) + exponent;
        value = scale > 0 ? HUGE_VAL : 0.0;
    } else if (result.ec != std::errc() || result.ptr != ascii.data() + ascii.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<double> priceValue(const QString &text)
{
    QString decimal = text;
    const qsizetype comma = decimal.indexOf(QLatin1Char(','));
    if (comma >= 0)
        decimal[comma] = QLatin1Char('.');
    return parseDecimal(decimal);
}

} // namespace lyra
