/*
 * Checks the CSV reader through two entry points that must agree: parse and read on decoded text,
 * and readUtf8 on raw bytes, with decodeUtf8 as a separate decoding step. The byte-level slots
 * reuse the text-level _data tables and encode each row with toUtf8, so one table of cases drives
 * both paths. Refusals are checked through CsvError, whose line and column are 1-based and count
 * characters, not UTF-16 units or bytes. A seeded random run builds thousands of byte strings from
 * pieces the dialect and the decoder treat specially. It requires both paths to give the same rows
 * or the same error text.
 */
#include "core/utilities/csv_reader.h"

#include <QRandomGenerator>
#include <QTest>

#include <variant>

using lyra::CsvError;
using lyra::CsvReader;
using Rows = QList<QStringList>;

class TestCsvReader : public QObject {
    Q_OBJECT

private slots:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void utf8_data();
    void utf8();
    void errorTextNamesThePlace();
    void cellsAreSharedViewsUntilAsked();
    // The reader on UTF-8 bytes must accept and refuse exactly like the
    // reader on the decoded text.
    void acceptedFromBytes_data() { accepted_data(); }
    void acceptedFromBytes();
    void refusedFromBytes_data() { refused_data(); }
    void refusedFromBytes();
    void utf8FromBytes_data() { utf8_data(); }
    void utf8FromBytes();
    void bytesAgreeWithTextOnRandomTexts();
};

// Rows of text and what parse must return. Together they fix the dialect: comma separators; LF, CR
// and CRLF as line ends; double quotes with doubling; unquoted cells kept verbatim.
void TestCsvReader::accepted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Rows>("rows");

    // An empty text still yields one row with one empty cell. One line end after a row adds no
    // row, and only a second one adds an empty row, as in "a\n\n".
    QTest::addRow("empty text is one empty cell") << QString() << Rows{{""}};
    QTest::addRow("one line end alone") << QStringLiteral("\n") << Rows{{""}};
    QTest::addRow("two line ends") << QStringLiteral("\n\n") << Rows{{""}, {""}};
    QTest::addRow("plain cells") << QStringLiteral("a,b,c") << Rows{{"a", "b", "c"}};
    QTest::addRow("LF rows") << QStringLiteral("a,b\nc,d") << Rows{{"a", "b"}, {"c", "d"}};
    QTest::addRow("CRLF rows") << QStringLiteral("a,b\r\nc,d\r\n") << Rows{{"a", "b"}, {"c", "d"}};
    QTest::addRow("CR rows") << QStringLiteral("a,b\rc,d\r") << Rows{{"a", "b"}, {"c", "d"}};
    QTest::addRow("mixed line ends") << QStringLiteral("a\rb\nc\r\nd") << Rows{{"a"}, {"b"}, {"c"}, {"d"}};
    // LF followed by CR is not merged the way CRLF is, so "a\n\rb" ends two lines and leaves an
    // empty row between a and b.
    QTest::addRow("LF CR is two line ends") << QStringLiteral("a\n\rb") << Rows{{"a"}, {""}, {"b"}};
    QTest::addRow("trailing line end gives no row") << QStringLiteral("a\n") << Rows{{"a"}};
    QTest::addRow("second trailing line end is an empty row") << QStringLiteral("a\n\n") << Rows{{"a"}, {""}};
    QTest::addRow("empty line in the middle") << QStringLiteral("a,b\n\nc,d") << Rows{{"a", "b"}, {""}, {"c", "d"}};
    QTest::addRow("empty cells") << QStringLiteral(",,") << Rows{{"", "", ""}};
    QTest::addRow("trailing comma") << QStringLiteral("a,\nb") << Rows{{"a", ""}, {"b"}};
    // Unquoted spaces and tabs are cell content, while blanks around a quoted cell are dropped, as
    // the next rows show.
    QTest::addRow("unquoted keeps spaces and tabs") << QStringLiteral("  a b ,\tc\t") << Rows{{"  a b ", "\tc\t"}};
    QTest::addRow("blank-only cell") << QStringLiteral("   ,x") << Rows{{"   ", "x"}};
    QTest::addRow("quoted comma and doubled quote")
        << QStringLiteral("\"Кабель, \"\"медный\"\"\",2") << Rows{{"Кабель, \"медный\"", "2"}};
    QTest::addRow("blanks around quotes dropped") << QStringLiteral(" \t\"a\" \t,b") << Rows{{"a", "b"}};
    // Line ends inside quotes, CR and CRLF included, stay in the cell and start no row.
    QTest::addRow("quoted line ends kept") << QStringLiteral("\"a\r\nb\nc\rd\",e") << Rows{{"a\r\nb\nc\rd", "e"}};
    QTest::addRow("empty quoted cell") << QStringLiteral("\"\",\"\"\"\"") << Rows{{"", "\""}};
    QTest::addRow("quoted cell ends the text") << QStringLiteral("a,\"b\"") << Rows{{"a", "b"}};
    QTest::addRow("quoted cell then line end") << QStringLiteral("\"b\"  \r\nc") << Rows{{"b"}, {"c"}};
    QTest::addRow("single quote and other marks are plain") << QStringLiteral("it's;a|b") << Rows{{"it's;a|b"}};
    // The same emoji, bare and quoted, checks that a surrogate pair comes through whole in both
    // kinds of cell.
    QTest::addRow("non-BMP character") << QStringLiteral("\U0001F600,\"\U0001F600\"") << Rows{{"\U0001F600", "\U0001F600"}};
    QTest::addRow("long cells cross the eight-character steps")
        << QStringLiteral("Наконечник кабельный медный луженый,\"Кабель ВВГнг(А)-LS \"\"Премиум\"\", 3х2,5\"\r\nx")
        << Rows{{"Наконечник кабельный медный луженый", "Кабель ВВГнг(А)-LS \"Премиум\", 3х2,5"}, {"x"}};
    // Rows may differ in cell count, and nothing pads them or refuses them.
    QTest::addRow("ragged rows") << QStringLiteral("a,b,c\nd") << Rows{{"a", "b", "c"}, {"d"}};
}

void TestCsvReader::accepted()
{
    QFETCH(QString, text);
    QFETCH(Rows, rows);
    QCOMPARE(CsvReader::parse(text), rows);
}

void TestCsvReader::refused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("reason");

    const QString inUnquoted = QStringLiteral("double quote in an unquoted cell");
    const QString afterClose = QStringLiteral("text after the closing quote");
    const QString notClosed = QStringLiteral("quoted cell is not closed");

    QTest::addRow("quote inside unquoted cell") << QStringLiteral("ab\"c") << 1 << 3 << inUnquoted;
    QTest::addRow("quote after blanks and text") << QStringLiteral("x, a \"b\"") << 1 << 6 << inUnquoted;
    QTest::addRow("text after closing quote") << QStringLiteral("\"a\"b") << 1 << 4 << afterClose;
    QTest::addRow("text after closing quote and blanks") << QStringLiteral("\"a\"  b") << 1 << 6 << afterClose;
    // Quote 1 opens, quotes 3 and 4 are a doubled quote, and quote 5 closes, so b at column 6 is
    // trailing text.
    QTest::addRow("lone quote in quoted cell") << QStringLiteral("\"a\"\"\"b\"") << 1 << 6 << afterClose;
    QTest::addRow("unclosed quote") << QStringLiteral("a\nb,\"cd") << 2 << 3 << notClosed;
    // The final doubled quote is content, not a close, so the cell stays open and the opening
    // quote at column 1 is blamed.
    QTest::addRow("unclosed after doubled quote") << QStringLiteral("\"a\"\"") << 1 << 1 << notClosed;
    QTest::addRow("error on third line after CRLF") << QStringLiteral("a\r\nb\r\nc\"") << 3 << 2 << inUnquoted;
    QTest::addRow("lines inside quoted cell count") << QStringLiteral("\"a\nb\"x") << 2 << 3 << afterClose;
    QTest::addRow("CR-only lines count") << QStringLiteral("a\rb\r\"c\"d") << 3 << 4 << afterClose;
    // The emoji is two UTF-16 units but one column: Ц е н а take columns 1 to 4, the emoji 5 and
    // the quote 6.
    QTest::addRow("column counts characters") << QStringLiteral("Цена\U0001F600\"") << 1 << 6 << inUnquoted;
    // The unquoted cell is 10 + 1 + 9 + 1 + 6 + 1 + 7 = 35 characters long, so the quote sits at
    // column 36.
    QTest::addRow("quote deep in a long unquoted cell")
        << QStringLiteral("Наконечник кабельный медный луженый\"") << 1 << 36 << inUnquoted;
    QTest::addRow("long quoted cell left open")
        << QStringLiteral("a,\"Наконечник кабельный медный луженый") << 1 << 3 << notClosed;
    QTest::addRow("fault late in an otherwise good text")
        << QStringLiteral("h1,h2\n1,2\n3,4\n5,6\"") << 4 << 4 << inUnquoted;
}

// Uses read rather than parse. If read returns, the row fails, and only CsvError is caught here.
void TestCsvReader::refused()
{
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, reason);
    try {
        CsvReader::read(text);
        QFAIL("the text was accepted");
    } catch (const CsvError &e) {
        QCOMPARE(e.reason(), reason);
        QCOMPARE(e.line(), line);
        QCOMPARE(e.column(), column);
    }
}

void TestCsvReader::utf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text"); // empty with line > 0 means refused
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");

    QTest::addRow("ascii") << QByteArray("abc,def\n0123456789abcdef") << QStringLiteral("abc,def\n0123456789abcdef") << 0 << 0;
    QTest::addRow("cyrillic") << QByteArray("\xD0\xA6\xD0\xB5\xD0\xBD\xD0\xB0 \xD1\x91") << QStringLiteral("Цена ё") << 0 << 0;
    QTest::addRow("three and four bytes") << QByteArray("\xE2\x82\xAC\xF0\x9F\x98\x80") << QStringLiteral("€\U0001F600") << 0 << 0;
    QTest::addRow("byte order mark dropped") << QByteArray("\xEF\xBB\xBFh1,h2") << QStringLiteral("h1,h2") << 0 << 0;
    QTest::addRow("empty") << QByteArray() << QString() << 0 << 0;
    QTest::addRow("latin-1 byte") << QByteArray("a\nb\xE9") << QString() << 2 << 2;
    QTest::addRow("lone continuation") << QByteArray("\x80") << QString() << 1 << 1;
    QTest::addRow("overlong two bytes") << QByteArray("\xC0\xAF") << QString() << 1 << 1;
    QTest::addRow("overlong three bytes") << QByteArray("x\xE0\x80\xAF") << QString() << 1 << 2;
    QTest::addRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << QString() << 1 << 1;
    QTest::addRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << QString() << 1 << 1;
    QTest::addRow("F5 lead byte") << QByteArray("\xF5\x80\x80\x80") << QString() << 1 << 1;
    // A cut sequence is blamed at the character it would have started; after one whole two-byte
    // character that is column 2.
    QTest::addRow("cut at the end") << QByteArray("\xD0\xA6\xD0") << QString() << 1 << 2;
    QTest::addRow("cut three-byte sequence") << QByteArray("\xE2\x82") << QString() << 1 << 1;
    QTest::addRow("bad byte after an ascii run") << QByteArray("0123456789abcdef\xFF") << QString() << 1 << 17;
}

void TestCsvReader::utf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(int, column);
    if (line == 0) {
        QCOMPARE(CsvReader::decodeUtf8(bytes), text);
        return;
    }
    try {
        CsvReader::decodeUtf8(bytes);
        QFAIL("invalid UTF-8 was accepted");
    } catch (const CsvError &e) {
        QCOMPARE(e.reason(), QStringLiteral("invalid UTF-8"));
        QCOMPARE(e.line(), line);
        QCOMPARE(e.column(), column);
    }
}

void TestCsvReader::errorTextNamesThePlace()
{
    try {
        CsvReader::read(QStringLiteral("a\n\"b\"c"));
        QFAIL("accepted");
    } catch (const std::runtime_error &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("line 2, column 4: text after the closing quote"));
    }
}

// read returns CsvReader::Rows, which is queried by row and cell index. cell gives unescaped
// content: doubled quotes come back single and an unquoted cell keeps its blanks.
void TestCsvReader::cellsAreSharedViewsUntilAsked()
{
    const QString text = QStringLiteral("h\n\"x \"\"y\"\"\", z ");
    const CsvReader::Rows rows = CsvReader::read(text);
    QCOMPARE(rows.rowCount(), 2);
    QCOMPARE(rows.cellCount(0), 1);
    QCOMPARE(rows.cellCount(1), 2);
    QCOMPARE(rows.cell(1, 0), QStringLiteral("x \"y\""));
    QCOMPARE(rows.cell(1, 1), QStringLiteral(" z "));
    // The rows keep the text alive on their own.
    const CsvReader::Rows copy = CsvReader::read(QString(text));
    QCOMPARE(copy.cell(1, 1), QStringLiteral(" z "));
}

namespace {

// The rows of the byte reader, or its error text.
std::variant<Rows, QString> fromBytes(const QByteArray &bytes)
{
    try {
        return CsvReader::readUtf8(bytes).toList();
    } catch (const CsvError &e) {
        return QString::fromUtf8(e.what());
    }
}

// Decodes and parses as two separate steps, which gives the reference result the byte reader is
// compared against.
std::variant<Rows, QString> fromText(const QByteArray &bytes)
{
    try {
        return CsvReader::parse(CsvReader::decodeUtf8(bytes));
    } catch (const CsvError &e) {
        return QString::fromUtf8(e.what());
    }
}

} // namespace

void TestCsvReader::acceptedFromBytes()
{
    QFETCH(QString, text);
    QFETCH(Rows, rows);
    QCOMPARE(CsvReader::readUtf8(text.toUtf8()).toList(), rows);
    // A byte order mark is not part of the first cell.
    QCOMPARE(CsvReader::readUtf8("\xEF\xBB\xBF" + text.toUtf8()).toList(), rows);
}

// The column is still counted in characters although the input is bytes.
void TestCsvReader::refusedFromBytes()
{
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, reason);
    try {
        CsvReader::readUtf8(text.toUtf8());
        QFAIL("the text was accepted");
    } catch (const CsvError &e) {
        QCOMPARE(e.reason(), reason);
        QCOMPARE(e.line(), line);
        QCOMPARE(e.column(), column);
    }
}

void TestCsvReader::utf8FromBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(int, column);
    // Valid bytes must give the rows parse gives on the decoded text. Invalid bytes must fail with
    // the decoder's reason at the same place.
    if (line == 0) {
        QCOMPARE(CsvReader::readUtf8(bytes).toList(), CsvReader::parse(text));
        return;
    }
    try {
        CsvReader::readUtf8(bytes);
        QFAIL("invalid UTF-8 was accepted");
    } catch (const CsvError &e) {
        QCOMPARE(e.reason(), QStringLiteral("invalid UTF-8"));
        QCOMPARE(e.line(), line);
        QCOMPARE(e.column(), column);
    }
}

void TestCsvReader::bytesAgreeWithTextOnRandomTexts()
{
    // Pieces that the dialect and the decoder care about, strung together at
    // random; long runs cross the sixteen-byte steps of the scanners. Bad
    // UTF-8 and a bad quote in one text: the UTF-8 fault is the one named.
    const QList<QByteArray> pieces{
        "a", "bcdefghijklmnop", " ", "\t", ",", ",", "\"", "\"\"", "\r", "\n", "\r\n",
        "\xD0\xA6\xD0\xB5\xD0\xBD\xD0\xB0", "\xD1\x91", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
        "\xD0", "\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xEF\xBB\xBF"};
    // A fixed seed makes every run build the same 20000 texts, so a disagreement can be
    // reproduced.
    QRandomGenerator random(4);
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes;
        // bounded(1, 40) gives 1 to 39 pieces. The comma is listed twice, so separators come up
        // twice as often as other pieces.
        const int count = random.bounded(1, 40);
        const bool clean = random.bounded(4) != 0; // mostly valid UTF-8, so most texts get past decoding
        for (int i = 0; i < count; ++i) {
            // The last six pieces are the invalid sequences and the byte order mark, so clean
            // texts draw only from the pieces before them.
            const QByteArray &piece = pieces[random.bounded(clean ? pieces.size() - 6 : pieces.size())];
            bytes += piece;
        }
        // Doubling every quote and wrapping the whole text in quotes turns half of the clean texts
        // into one well-formed quoted cell.
        if (clean && random.bounded(2)) {
            // Well-formed quoted cells as well, so many texts are accepted.
            bytes = "\"" + bytes.replace('"', "\"\"") + "\"";
        }
        const auto expected = fromText(bytes);
        const auto actual = fromBytes(bytes);
        // Error texts include place and reason, so a refusal must agree on all three. The hex dump
        // names the failing bytes.
        if (actual != expected)
            QFAIL(qPrintable(QStringLiteral("texts disagree on %1").arg(QString::fromLatin1(bytes.toHex(' ')))));
        accepted += std::holds_alternative<Rows>(expected) ? 1 : 0;
    }
    // About three quarters of the texts are clean and half of those are wrapped, so well over 2000
    // accepted texts are expected.
    QVERIFY(accepted > 2000); // both sides of the comparison were exercised
}

QTEST_GUILESS_MAIN(TestCsvReader)
#include "test_csv_reader.moc"
