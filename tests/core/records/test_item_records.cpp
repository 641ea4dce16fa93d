// Item records and their codecs, against bytes built by hand from the format.

#include "core/models/cart_item.h"
#include "core/models/cart_item_adapter.h"
#include "core/models/hardware.h"
#include "core/models/hardware_adapter.h"
#include "core/store/binary_io.h"
#include "core/store/codec_table.h"

#include "frame_bytes.h"

#include <QTest>

#include <limits>

using namespace lyra;
using namespace fixture;

namespace {

// Encodes and decodes Hardware and CartItem records through a BinaryWriter/BinaryReader pair that
// shares one CodecTable. The results are compared with bytes built by hand in frame_bytes.h. A
// record value is a type byte (32 plus the codec id: 32 for Hardware, 33 for CartItem), a field
// count, then an index byte and a typed value for each field. Texts are type 4 with a
// little-endian 32-bit UTF-8 byte count, and integers are type 1 with an 8-byte double. The tests
// cover exact layouts, round trips, extra, repeated and reordered fields, the exact text of each
// error, and a nesting limit.
constexpr int kNoCount = std::numeric_limits<int>::min();

// Sixteen texts, one per field index. Index 10 is empty and index 8 repeats index 2, so empty and
// duplicate values are covered.
QStringList sampleTexts()
{
    return {QStringLiteral("01.12.2026"), QStringLiteral("LE-100"), QStringLiteral("Реле"),
            QStringLiteral("М1"), QStringLiteral("Реле РП-21 220В"), QStringLiteral("100,50"),
            QStringLiteral("120,60"), QStringLiteral("Серийный"), QStringLiteral("Реле"),
            QStringLiteral("По запросу"), QString(), QStringLiteral("x"), QStringLiteral("10"),
            QStringLiteral("8536490000"), QStringLiteral("В наличии"), QStringLiteral("12")};
}

// QStringList::value yields an empty text past the end, so a shorter list still fills all sixteen
// fields.
Hardware::Fields toFields(const QStringList &texts)
{
    Hardware::Fields fields;
    for (int i = 0; i < 16; ++i)
        fields[i] = texts.value(i);
    return fields;
}

} // namespace

class TestItemRecords : public QObject {
    Q_OBJECT

private:
    // The table is filled once in initTestCase and then used by encode, decode, readingRules and
    // readingFailures.
    store::CodecTable m_codecs;

    QByteArray encode(const store::Value &value)
    {
        store::BinaryWriter writer(&m_codecs);
        writer.writeValue(value);
        return writer.bytes().toByteArray();
    }
    store::Value decode(const QByteArray &bytes)
    {
        store::BinaryReader reader(bytes, &m_codecs);
        return reader.readValue();
    }

private slots:
    void initTestCase()
    {
        // Both codecs must be registered: a type byte whose codec is missing fails decoding with
        // "No codec is registered".
        m_codecs.add(std::make_shared<HardwareAdapter>());
        m_codecs.add(std::make_shared<CartItemAdapter>());
    }

    void allEmptyHardwareIsStoredAsSixteenEmptyTexts()
    {
        // 0x20 is the Hardware type byte 32 and 0x10 the field count 16. Each field then adds its
        // index byte and an empty text: type 04 and a length of 0.
        QByteArray expected = QByteArray::fromHex("2010");
        for (int i = 0; i < 16; ++i)
            expected += byte(i) + QByteArray::fromHex("0400000000");
        // Hardware::Fields{} value-initialises all sixteen texts as empty.
        const auto empty = std::make_shared<Hardware>(Hardware::Fields{});
        QCOMPARE(encode(empty).toHex(' '), expected.toHex(' '));

        // decode returns a Value variant. std::get requires a record, and the dynamic cast
        // requires a Hardware.
        const auto back = std::dynamic_pointer_cast<Hardware>(std::get<store::RecordPtr>(decode(expected)));
        QVERIFY(back);
        for (int i = 0; i < 16; ++i)
            QVERIFY(back->field(i).isEmpty());
    }

    void storedFormsMatchTheLayout()
    {
        const QStringList texts = sampleTexts();
        const auto hardware = std::make_shared<Hardware>(toFields(texts));
        QCOMPARE(encode(hardware).toHex(' '), hardwareValue(texts).toHex(' '));
        // The bytes 20 10 00 04 are type 32, 16 fields, field index 0, then text type 4.
        QVERIFY(encode(hardware).startsWith(QByteArray::fromHex("20100004")));

        const auto item = CartItem::fromHardware(*hardware);
        const QByteArray bytes = encode(item);
        QCOMPARE(bytes.toHex(' '), cartItemValue(texts, 1).toHex(' '));
        // 0x21 is 33 and 0x11 is 17 fields: the sixteen texts plus the count.
        QVERIFY(bytes.startsWith(QByteArray::fromHex("21110004")));
        // The tail is field index 16, type 1, then the double 1.0 in little-endian order, so the
        // count is stored as an 8-byte double.
        QVERIFY(bytes.endsWith(QByteArray::fromHex("1001000000000000F03F")));
    }

    void cyrillicTextCountsBytes()
    {
        Hardware::Fields fields;
        fields[5] = QStringLiteral("Цена");
        const QByteArray bytes = encode(std::make_shared<Hardware>(fields));
        // Field 5: index byte, type 04, then the UTF-8 byte count 8.
        QVERIFY(bytes.contains(QByteArray::fromHex("050408000000") + QStringLiteral("Цена").toUtf8()));
    }

    void roundTripKeepsEveryText()
    {
        QStringList texts = sampleTexts();
        // Characters outside the BMP, which are surrogate pairs in QString, plus Cyrillic letters
        // check that nothing is lost between UTF-16 and UTF-8.
        texts[3] = QStringLiteral("😀 𝄞 ЁЖЗ");
        // Leading and trailing spaces must survive, so texts are not trimmed.
        texts[10] = QStringLiteral(" leading and trailing spaces ");
        const auto original = std::make_shared<CartItem>(toFields(texts), 7);
        const auto back = std::dynamic_pointer_cast<CartItem>(std::get<store::RecordPtr>(decode(encode(original))));
        QVERIFY(back);
        QCOMPARE(back->count(), 7);
        for (int i = 0; i < 16; ++i)
            QCOMPARE(back->field(i), texts[i]);
        QCOMPARE(back->nameFull(), QStringLiteral("Реле РП-21 220В"));
        QCOMPARE(back->warrantyMonths(), QStringLiteral("12"));
    }

    void readingRules_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("field3");
        QTest::addColumn<int>("count"); // kNoCount: a Hardware

        // base is a Hardware body without its type byte: the count 16, then fields f0 to f15. Each
        // row prepends its own type byte.
        QByteArray base = byte(16);
        for (int i = 0; i < 16; ++i)
            base += byte(i) + textValue(QStringLiteral("f%1").arg(i));
        QByteArray cartBase = base;
        // Raising the count to 17 and appending field 16 as integer 3 turns the body into a
        // CartItem body.
        cartBase[0] = char(17);
        cartBase += byte(16) + intValue(3);

        QByteArray extra16 = base;
        extra16[0] = char(18);
        // The count becomes 18, and fields 16 and 17 are unknown to Hardware. They are read and
        // skipped, so f3 and f15 still come through.
        extra16 += byte(16) + textValue(QByteArray("x")) + byte(17) + intValue(9);
        QTest::addRow("hardware with extra fields 16 and 17") << byte(32) + extra16 << "f3" << kNoCount;

        QByteArray cartExtra = cartBase;
        cartExtra[0] = char(18);
        // For a CartItem, field 17 is extra and skipped, while field 16 still gives the count 3.
        cartExtra += byte(17) + textValue(QByteArray("ignored"));
        QTest::addRow("cart line with extra field 17") << byte(33) + cartExtra << "f3" << 3;

        QByteArray twice = base;
        twice[0] = char(17);
        // The count 17 includes the repeated field 3, and the later value replaces the earlier
        // one.
        twice += byte(3) + textValue(QStringLiteral("второй"));
        QTest::addRow("field 3 twice: the later wins") << byte(32) + twice << "второй" << kNoCount;

        // The body opens with field 3 as integer 5 and then carries all sixteen texts. No error is
        // raised because the later text replaces the integer before field types are checked.
        QByteArray wrongThenRight = byte(17) + byte(3) + intValue(5) + base.mid(1);
        QTest::addRow("a wrong type overridden by a later text") << byte(32) + wrongThenRight << "f3" << kNoCount;

        QByteArray shuffled = byte(17);
        for (int i = 15; i >= 0; --i)
            shuffled += byte(i) + textValue(QStringLiteral("f%1").arg(i));
        // Fields come in descending order, and a negative count of -2 is accepted.
        shuffled += byte(16) + intValue(-2.9); // truncated toward zero
        QTest::addRow("cart fields in any order") << byte(33) + shuffled << "f3" << -2;
    }

    void readingRules()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, field3);
        QFETCH(int, count);
        store::BinaryReader reader(bytes, &m_codecs);
        const store::RecordPtr record = std::get<store::RecordPtr>(reader.readValue());
        // atEnd shows the reader consumed the extra and repeated fields instead of stopping early.
        QVERIFY(reader.atEnd());
        if (count == kNoCount) {
            const auto hardware = std::dynamic_pointer_cast<Hardware>(record);
            QVERIFY(hardware);
            QCOMPARE(hardware->modification(), field3);
            QCOMPARE(hardware->warrantyMonths(), QStringLiteral("f15"));
        } else {
            const auto item = std::dynamic_pointer_cast<CartItem>(record);
            QVERIFY(item);
            QCOMPARE(item->modification(), field3);
            QCOMPARE(item->count(), count);
        }
    }

    void readingFailures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");

        const QString notEnough = QStringLiteral("Not enough bytes available.");
        QByteArray fields;
        for (int i = 0; i < 16; ++i)
            fields += byte(i) + textValue(QStringLiteral("f%1").arg(i));

        QTest::addRow("no field count") << byte(32) << notEnough;
        // Each field here takes 8 bytes: index, type, 4-byte length and two letters. So 20 bytes
        // hold two whole fields and half of the third, and the reader runs out mid-field.
        QTest::addRow("ends before the index bytes") << byte(32) + byte(16) + fields.left(20) << notEnough;
        // Field 0 claims a 50-byte text, but only "abc" follows.
        QTest::addRow("text longer than the data") << byte(32) + byte(1) + byte(0) + byte(4) + u32(50) + "abc"
                                                   << notEnough;
        // The count drops to 15 and the body stops just before field 15's index and type bytes.
        // Reading succeeds, but field 15 is absent.
        QTest::addRow("missing field")
            << byte(32) + byte(15) + fields.left(fields.indexOf(byte(15) + byte(4))) << "Type error: field 15 of Hardware is missing.";
        QByteArray intField = fields;
        // Field 7 becomes an integer; the type check names the field in its message.
        intField.replace(byte(7) + textValue(QByteArray("f7")), byte(7) + intValue(7));
        QTest::addRow("text field holds an integer") << byte(32) + byte(16) + intField
                                                     << "Type error: field 7 of Hardware is not a text.";
        QByteArray nullField = fields;
        // Type byte 0 is null, which is also refused for a text field.
        nullField.replace(byte(9) + textValue(QByteArray("f9")), byte(9) + byte(0));
        QTest::addRow("text field holds null") << byte(32) + byte(16) + nullField
                                               << "Type error: field 9 of Hardware is not a text.";
        // Sixteen texts under type 33 with no field 16: a CartItem requires its count.
        QTest::addRow("cart line without count") << byte(33) + byte(16) + fields
                                                 << "Type error: field 16 (count) of CartItem is missing.";
        QTest::addRow("count is a text") << byte(33) + byte(17) + fields + byte(16) + textValue(QByteArray("1"))
                                         << "Type error: field 16 (count) of CartItem is not an integer.";
        QByteArray badUtf8 = fields;
        // A lone 0xD0 starts a two-byte sequence, and nothing follows it.
        badUtf8.replace(byte(2) + textValue(QByteArray("f2")), byte(2) + textValue(QByteArray("\xD0")));
        QTest::addRow("text cut inside a letter") << byte(32) + byte(16) + badUtf8 << "A text is not valid UTF-8.";
        QByteArray surrogate = fields;
        // Bytes that are well-formed in shape but not valid UTF-8 get the same message as a
        // truncated sequence.
        surrogate.replace(byte(2) + textValue(QByteArray("f2")), byte(2) + textValue(QByteArray("\xED\xA0\x80")));
        QTest::addRow("encoded surrogate") << byte(32) + byte(16) + surrogate << "A text is not valid UTF-8.";
        // One field, index 20, carries value type 2, which the reader does not know.
        QTest::addRow("unknown value type") << byte(32) + byte(1) + byte(20) + byte(2) << "Unknown value type 2.";
        // Type byte 40 is codec id 8 (40 minus 32), and no codec has that id.
        QTest::addRow("record with no codec") << byte(40) << "No codec is registered for type id 8.";
        // 1e30 lies far outside qint64, so the stored double cannot become an integer.
        QTest::addRow("integer beyond 64 bits") << intValue(1e30) << "An integer value is out of range.";
    }

    void readingFailures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        store::BinaryReader reader(bytes, &m_codecs);
        try {
            reader.readValue();
            QFAIL("no error");
        } catch (const store::StoreError &e) {
            // The exact message is compared, so changing any error text breaks these rows.
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
    }

    void deeplyNestedRecordsFailInsteadOfOverflowing()
    {
        // Each level: type 32, one field, index 0, then the next record.
        QByteArray bytes;
        // The type 32, one field, index 0 pattern is repeated 100 000 times. The reader must give
        // up with a StoreError before the nesting grows that deep.
        for (int i = 0; i < 100000; ++i)
            bytes += QByteArray::fromHex("200100");
        store::BinaryReader reader(bytes, &m_codecs);
        QVERIFY_THROWS_EXCEPTION(store::StoreError, reader.readValue());
    }

    void textForms()
    {
        const auto hardware = std::make_shared<Hardware>(toFields(sampleTexts()));
        // The text form of a Hardware shows only field 0 (the date) and field 4 (the full name).
        QCOMPARE(hardware->toString(), QStringLiteral("Date: 01.12.2026, NameFull: Реле РП-21 220В"));
        const auto item = CartItem::fromHardware(*hardware);
        // The CartItem form shows field 1 (the article) in place of the date.
        QCOMPARE(item->toString(), QStringLiteral("CartItem Article: LE-100, NameFull: Реле РП-21 220В"));
    }

    void cartLineCopiesTheItem()
    {
        const QStringList texts = sampleTexts();
        // The sixteen-argument constructor takes the fields in index order, so fields() must equal
        // the array form.
        const Hardware hardware(texts[0], texts[1], texts[2], texts[3], texts[4], texts[5], texts[6], texts[7],
                                texts[8], texts[9], texts[10], texts[11], texts[12], texts[13], texts[14], texts[15]);
        const auto item = CartItem::fromHardware(hardware);
        // fromHardware starts the count at 1 and copies every field.
        QCOMPARE(item->count(), 1);
        QCOMPARE(item->fields(), hardware.fields());
        // deliveryTerm reads field 9 and coarseness reads field 10, which is the empty sample.
        QCOMPARE(hardware.deliveryTerm(), QStringLiteral("По запросу"));
        QCOMPARE(hardware.coarseness(), QString());
        item->setCount(5);
        QCOMPARE(item->count(), 5);
    }

    void codecEqualityAndHash()
    {
        HardwareAdapter a;
        HardwareAdapter b;
        CartItemAdapter c;
        QVERIFY(a == b);
        QVERIFY(!(a == c));
        // The hashes 0 and 1 match the codec ids behind the type bytes 32 and 33.
        QCOMPARE(a.hash(), std::hash<int>()(0));
        QCOMPARE(c.hash(), std::hash<int>()(1));
    }
};

QTEST_GUILESS_MAIN(TestItemRecords)
#include "test_item_records.moc"
