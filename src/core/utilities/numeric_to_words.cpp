/*
 * Spells whole numbers in Russian. The constructor fills one table with number words and scale
 * words, each with its forms. toWords splits a number into groups of three digits, looks up each
 * group's hundreds, tens and low part, and adds the group's scale word. numToWords then chooses
 * the rouble word from the last word and capitalises the line. Its converter is built once and
 * only read afterwards.
 */
#include "core/utilities/numeric_to_words.h"

#include <stdexcept>

namespace lyra {

namespace {

// Keys of the Forms hashes; the constructor and toWords must use the same texts.
const QString kMale = QStringLiteral("male");
const QString kFemale = QStringLiteral("female");
const QString kOne = QStringLiteral("one");
const QString kFew = QStringLiteral("few");
const QString kMany = QStringLiteral("many");

// Index 1 of the groups (counted from the right) is the thousands group, the
// only one whose units take the female forms.
constexpr int kThousandsGroup = 1;

} // namespace

NumericToWords::NumericToWords()
{
    // Numbers with one form get only the male key, which toWords asks for; only 1 and 2 also get a
    // female form.
    const auto male = [this](qint64 n, const char *word) {
        m_words.insert(n, Forms{{kMale, QString::fromUtf8(word)}});
    };
    male(0, "ноль");
    m_words.insert(1, Forms{{kMale, QStringLiteral("один")}, {kFemale, QStringLiteral("одна")}});
    m_words.insert(2, Forms{{kMale, QStringLiteral("два")}, {kFemale, QStringLiteral("две")}});
    male(3, "три");
    male(4, "четыре");
    male(5, "пять");
    male(6, "шесть");
    male(7, "семь");
    male(8, "восемь");
    male(9, "девять");
    male(10, "десять");
    male(11, "одинадцать"); // spelt so in the product's texts
    male(12, "двенадцать");
    male(13, "тринадцать");
    male(14, "четырнадцать");
    male(15, "пятнадцать");
    male(16, "шестнадцать");
    male(17, "семнадцать");
    male(18, "восемнадцать");
    male(19, "девятнадцать");
    male(20, "двадцать");
    male(30, "тридцать");
    male(40, "сорок");
    male(50, "пятьдесят");
    male(60, "шестьдесят");
    male(70, "семьдесят");
    male(80, "восемьдесят");
    male(90, "девяносто");
    male(100, "сто");
    male(200, "двести");
    male(300, "триста");
    male(400, "четыреста");
    male(500, "пятьсот");
    male(600, "шестьсот");
    male(700, "семьсот");
    male(800, "восемьсот");
    male(900, "девятьсот");

    // Scale words carry the three plural forms toWords chooses between by the group's low part.
    const auto scale = [this](qint64 n, const char *one, const char *few, const char *many) {
        m_words.insert(n, Forms{{kOne, QString::fromUtf8(one)},
                                {kFew, QString::fromUtf8(few)},
                                {kMany, QString::fromUtf8(many)}});
    };
    scale(1'000LL, "тысяча", "тысячи", "тысяч");
    scale(1'000'000LL, "миллион", "миллиона", "миллионов");
    scale(1'000'000'000LL, "миллиард", "миллиарда", "миллиардов");
    // The largest scale is 10^12, so the top group is the trillions, which is why kLimit is 10^15.
    scale(1'000'000'000'000LL, "триллион", "триллиона", "триллионов");
}

QStringList NumericToWords::splitToTriades(qint64 n)
{
    const QString digits = QString::number(n);
    QStringList groups;
    // The leading group takes the leftover digits: 1234567 has 7 digits, head 1, giving "1",
    // "234", "567". A length divisible by three makes the head a full group.
    qsizetype head = digits.size() % 3;
    if (head == 0)
        head = 3;
    groups.append(digits.left(head));
    for (qsizetype i = head; i < digits.size(); i += 3)
        groups.append(digits.mid(i, 3));
    return groups;
}

int NumericToWords::hundredFromTriade(int v)
{
    // Integer division drops the tens and units: 215 / 100 * 100 is 200.
    return v / 100 * 100;
}

int NumericToWords::decimalFromTriade(int v)
{
    const int rest = v - hundredFromTriade(v);
    // Below 20 the tens stay in the low part, so the teens are looked up whole: 215 leaves 15 and
    // gives tens 0, while 245 gives 40.
    return rest >= 20 ? rest / 10 * 10 : 0;
}

int NumericToWords::lowNumberFromTriade(int v)
{
    return v - hundredFromTriade(v) - decimalFromTriade(v);
}

QString NumericToWords::toWords(qint64 n) const
{
    // The range is checked before negating, so -n is never computed for the smallest qint64.
    if (n >= kLimit || n <= -kLimit)
        throw std::out_of_range("number out of range for words: " + std::to_string(n));
    if (n < 0)
        return QStringLiteral("минус ") + toWords(-n);
    // Zero needs its own word, because the group loop skips zero groups and would return an empty
    // text.
    if (n == 0)
        return m_words.value(0).value(kMale);

    const QStringList groups = splitToTriades(n);
    QStringList parts;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        // index counts groups from the right: 0 is the units, 1 the thousands, 2 the millions.
        const int index = int(groups.size() - 1 - g);
        const int v = groups.at(g).toInt();
        // An all-zero group adds neither number words nor its scale word: 1000005 gives "один
        // миллион пять".
        if (v == 0)
            continue;
        const int h = hundredFromTriade(v);
        const int t = decimalFromTriade(v);
        const int u = lowNumberFromTriade(v);
        if (h != 0)
            parts.append(m_words.value(h).value(kMale));
        if (t != 0)
            parts.append(m_words.value(t).value(kMale));
        if (u != 0) {
            // u is 1..19 here and every such number is in the table, so find does not return the
            // end.
            const Forms &forms = m_words.find(u).value();
            // Female forms are used only in the thousands group: 2000 gives "две тысячи".
            parts.append(index == kThousandsGroup && forms.contains(kFemale) ? forms.value(kFemale)
                                                                              : forms.value(kMale));
        }
        if (index > 0) {
            qint64 scale = 1;
            for (int i = 0; i < index; ++i)
                scale *= 1000;
            // The form follows the low part: 1 takes "one", 2..4 take "few", all else "many",
            // including the teens and 0. So 21000 gives "тысяча", 11000 gives "тысяч" and 20000
            // gives "тысяч".
            const QString &form = u == 1 ? kOne : (u >= 2 && u <= 4) ? kFew : kMany;
            parts.append(m_words.value(scale).value(form));
        }
    }
    return parts.join(QLatin1Char(' '));
}

QString numToWords(qint64 n)
{
    static const NumericToWords converter;
    const QString words = converter.toWords(n);
    // The rouble word depends only on the last word: 21 ends in "один" and takes "рубль", 12 ends
    // in "двенадцать" and takes "рублей", 1000 ends in "тысяча" and takes "рублей".
    const QString last = words.section(QLatin1Char(' '), -1);
    QString rouble;
    if (last == QStringLiteral("один"))
        rouble = QStringLiteral("рубль");
    else if (last == QStringLiteral("два") || last == QStringLiteral("три") || last == QStringLiteral("четыре"))
        rouble = QStringLiteral("рубля");
    else
        rouble = QStringLiteral("рублей");
    return capitalize(words + QLatin1Char(' ') + rouble);
}

QString capitalize(const QString &text)
{
    if (text.isEmpty())
        return text;
    // Works on the first UTF-16 unit, and lowers everything after it.
    return text.left(1).toUpper() + text.mid(1).toLower();
}

} // namespace lyra
