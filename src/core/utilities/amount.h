#pragma once
// Amount texts ("1 234 567,89") and the decimal readings of price texts.

#include <QString>
#include <QStringView>

#include <optional>
#include <stdexcept>

namespace lyra {

// An amount text that does not read back as a number.
class AmountTextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A number with exactly two decimals after a point. The exact binary value of
// the double is rounded to the nearest hundredth with halves going away from
// zero (0.125 -> "0.13", while 2.675 -> "2.67" because that double lies just
// below the half). "NaN" and "Infinity"/"-Infinity" for those values; from a
// magnitude of 1e21 on, the shortest exponent form ("1e+21"). A negative value
// that rounds to zero gives "0.00".
QString toFixedTwo(double value);

// The amount text of a number: toFixedTwo, its first "." turned into ",",
// then formatSplit. Throws std::out_of_range where formatSplit does (NaN, the
// infinities and most exponent forms have no decimal comma).
QString amountText(double value);

// The number of an amount text: every space removed, every "," turned into
// ".", then a strict decimal parse. Throws AmountTextError otherwise.
double amountNumber(const QString &text);

// Strict decimal parse: optional sign, digits with an optional fraction (at
// least one digit in all), optional exponent, white space around allowed,
// nothing else. Overflow gives an infinity, underflow a zero.
std::optional<double> parseDecimal(QStringView text);

// The price value of a price-list text: its first "," turned into ".", then
// parseDecimal. No other character is removed.
std::optional<double> priceValue(const QString &text);

} // namespace lyra
