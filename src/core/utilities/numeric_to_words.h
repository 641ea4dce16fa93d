#pragma once
// Whole numbers in Russian words, and the rouble line of an invoice total.

#include <QHash>
#include <QString>
#include <QStringList>

namespace lyra {

// Writes 0 .. 999 999 999 999 999 in lower-case Russian words. The word table
// is filled once by the constructor and never changed.
class NumericToWords {
public:
    // Form keys: "male"/"female" for numbers, "one"/"few"/"many" for scale words.
    using Forms = QHash<QString, QString>;

    // Beyond this there is no scale word in the table.
    static constexpr qint64 kLimit = 1'000'000'000'000'000LL;

    NumericToWords();

    const QHash<qint64, Forms> &words() const { return m_words; }

    // The number in words separated by single spaces, without the rouble word.
    // A negative number is "минус" followed by the words of its magnitude.
    // Throws std::out_of_range when the magnitude is 10^15 or more.
    QString toWords(qint64 n) const;

    // Decimal digits of a non-negative n in groups of three from the right,
    // most significant first: 1234567 -> "1", "234", "567".
    static QStringList splitToTriades(qint64 n);

    // Parts of a group value v (0..999): hundreds, tens (20..90 or 0) and the
    // low part (0..19, the teens kept whole): 215 -> 200, 0, 15.
    static int hundredFromTriade(int v);
    static int decimalFromTriade(int v);
    static int lowNumberFromTriade(int v);

private:
    QHash<qint64, Forms> m_words;
};

// The words of n, one space and "рубль"/"рубля"/"рублей", capitalised:
// 2500 -> "Две тысячи пятьсот рублей". Throws std::out_of_range like toWords.
QString numToWords(qint64 n);

// The first character in upper case, the rest in lower case.
QString capitalize(const QString &text);

} // namespace lyra
