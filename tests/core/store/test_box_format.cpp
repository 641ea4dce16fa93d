// The frame format and loading, in memory: worked examples, tail repair,
// replay rules and the frames that must fail an open.

#include "core/models/cart_item.h"
#include "core/models/cart_item_adapter.h"
#include "core/models/hardware.h"
#include "core/models/hardware_adapter.h"
#include "core/store/binary_io.h"
#include "core/store/box_loader.h"
#include "core/store/codec_table.h"
#include "core/store/frame_format.h"

#include "frame_bytes.h"

#include <QRandomGenerator>
#include <QTest>

using namespace lyra;
using namespace lyra::store;
using namespace fixture;

namespace {

// CRC-32 straight from its definition, a bit at a time.
quint32 bitwiseCrc32(QByteArrayView bytes)
{
    // Uses the reflected polynomial 0xEDB88320 with an all-ones start and a final inversion. The
    // term 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
    // polynomial is applied only then.
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= uchar(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// UTF-8 of a text code point by code point; a lone surrogate as U+FFFD.
QByteArray referenceUtf8(QStringView text)
{
    // Each code point is encoded on its own through Qt. Pairs are joined first, so they give four
    // bytes, and a lone half gives the three bytes of U+FFFD.
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
        else if (QChar::isSurrogate(c))
            c = 0xFFFD;
        out += QString::fromUcs4(&c, 1).toUtf8();
    }
    return out;
}

// Builds a string from raw UTF-16 units, so lone surrogates can be placed where string literals
// would not allow them.
QString withUnits(std::initializer_list<char16_t> units)
{
    QString text;
    for (const char16_t unit : units)
        text.append(QChar(unit));
    return text;
}

// Keeps the order of result.entries. replayRules shows that this order is integer keys ascending,
// then text keys.
QList<Key> keysOf(const LoadResult &result)
{
    QList<Key> keys;
    for (const LoadedEntry &entry : result.entries)
        keys.append(entry.key);
    return keys;
}

} // namespace

class TestBoxFormat : public QObject {
    Q_OBJECT

private:
    // Only CartItemAdapter is registered here. recordLengthIsCountedExactly builds its own table
    // to encode Hardware.
    CodecTable m_codecs;

private slots:
    void initTestCase() { m_codecs.add(std::make_shared<CartItemAdapter>()); }

    // A frame with a null value carries no value bytes, only its length, key and checksum, which
    // here make thirteen bytes.
    void workedExamples()
    {
        BinaryWriter writer(&m_codecs);
        QCOMPARE(frame::write(writer, Key(quint32(5)), nullptr), 13u);
        QCOMPARE(writer.bytes().toByteArray().toHex(' '), QByteArray("0d 00 00 00 00 05 00 00 00 cb 03 98 20"));

        BinaryWriter values;
        values.writeValue(qint64(1));
        values.writeValue(QString(""));
        QCOMPARE(values.bytes().toByteArray().toHex(' '), QByteArray("01 00 00 00 00 00 00 f0 3f 04 00 00 00 00"));

        // The hand-built fixture agrees with the store's writer.
        BinaryWriter textFrame;
        const Value text = QStringLiteral("Ключ");
        frame::write(textFrame, Key(QStringLiteral("имя")), &text);
        // Comparing against makeFrame ties the fixture's byte layout to the real writer, so the
        // other tests' hand-built files mean what they claim.
        QCOMPARE(textFrame.bytes().toByteArray(), makeFrame(textKey(QStringLiteral("имя").toUtf8()), textValue(QStringLiteral("Ключ"))));
    }

    // The rows show the start capacity of 4096 being kept up to 4096 bytes. Beyond that, the
    // capacity is at least twice the size, rounded up to a power of two: 2 x 10000 = 20000 becomes
    // 32768.
    void writerBufferGrowth_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("capacity");
        QTest::addRow("nothing written") << 0 << 4096;
        QTest::addRow("exactly the start size") << 4096 << 4096;
        QTest::addRow("one byte more") << 4097 << 16384; // 2 x 4097 = 8194 -> 16384
        QTest::addRow("ten thousand") << 10000 << 32768;
    }

    void writerBufferGrowth()
    {
        QFETCH(int, bytes);
        QFETCH(int, capacity);
        BinaryWriter writer;
        writer.writeBytes(QByteArray(bytes, 'x'));
        QCOMPARE(writer.capacity(), qsizetype(capacity));
        QCOMPARE(writer.size(), qsizetype(bytes));
    }

    void checksumIsCrc32()
    {
        QCOMPARE(frame::checksum("123456789"), 0xCBF43926u); // the standard check value
        // Every length up to a few hundred bytes at odd alignments: the
        // folded computation takes 64 and 16 bytes at a time, the rest apart.
        QByteArray data(4096 + 4, Qt::Uninitialized);
        QRandomGenerator random(7);
        for (char &c : data)
            c = char(random.bounded(256));
        // Start offsets 0 to 3 put the data off alignment. Lengths 0 to 700 cover every remainder
        // left after the 64- and 16-byte steps.
        for (qsizetype offset = 0; offset < 4; ++offset) {
            for (qsizetype length = 0; length <= 700; ++length) {
                const QByteArrayView bytes = QByteArrayView(data).sliced(offset, length);
                if (frame::checksum(bytes) != bitwiseCrc32(bytes))
                    QFAIL(qPrintable(QStringLiteral("wrong checksum of %1 bytes at offset %2").arg(length).arg(offset)));
            }
        }
        // One long run at offset 3 exercises many folded blocks at an odd address.
        const QByteArrayView whole = QByteArrayView(data).sliced(3, 4096);
        QCOMPARE(frame::checksum(whole), bitwiseCrc32(whole));
    }

    void textEncoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("utf8");
        const QString cyrillic = QStringLiteral("Наконечник кабельный медный луженый ТМЛ 35-10-10");
        QTest::addRow("empty") << QString() << QByteArray();
        QTest::addRow("ascii over two steps and a tail") << QStringLiteral("0123456789abcdefXYZ") << QByteArray("0123456789abcdefXYZ");
        QTest::addRow("cyrillic and ascii mixed") << cyrillic << cyrillic.toUtf8();
        QTest::addRow("long cyrillic") << cyrillic.repeated(9) << cyrillic.repeated(9).toUtf8();
        QTest::addRow("three-byte characters among them")
            << QStringLiteral("Цена № 5 — 10 €, шт. Цена № 5 — 10 €") << QStringLiteral("Цена № 5 — 10 €, шт. Цена № 5 — 10 €").toUtf8();
        QTest::addRow("pair across the eighth unit") << QStringLiteral("1234567😀89abcdefgh")
                                                     << QStringLiteral("1234567😀89abcdefgh").toUtf8();
        // A lone surrogate has no UTF-8 form: U+FFFD stands in for it.
        QTest::addRow("lone surrogates")
            << withUnits({u'a', 0xDE00, u'b', u'c', u'd', u'e', u'f', u'g', u'h', u'i', 0xD83D})
            << QByteArray("a\xEF\xBF\xBD" "bcdefghi\xEF\xBF\xBD");
    }

    // utf8Length must equal the real encoded size, because frame lengths are computed from it
    // before anything is written.
    void textEncoding()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, utf8);
        BinaryWriter writer;
        writer.writeText(text);
        QCOMPARE(writer.bytes().toByteArray(), textValue(utf8));
        QCOMPARE(utf8Length(text), utf8.size());

        // Into a caller's region of exactly that size: nothing is stored
        // beyond it, and one byte less does not do.
        const qsizetype size = 5 + utf8.size();
        // Sixteen guard bytes of 0xAA follow the region, so any store past its end shows up in the
        // mid comparison.
        QByteArray region(size + 16, '\xAA');
        BinaryWriter exact(region.data(), size, nullptr);
        exact.writeText(text);
        QCOMPARE(region.left(size), textValue(utf8));
        QCOMPARE(region.mid(size), QByteArray(16, '\xAA'));
        BinaryWriter tooSmall(region.data(), size - 1, nullptr);
        // A region one byte short has to raise StoreError.
        QVERIFY_THROWS_EXCEPTION(StoreError, tooSmall.writeText(text));
    }

    void textEncodingOfRandomTexts()
    {
        // Runs of ASCII, Cyrillic, wider characters and surrogates, whole
        // or alone, in every mix the sixteen-byte steps may meet.
        const QList<char16_t> units{u'a', u' ', u'7', u'Ж', u'ё', u'я', 0x7F, 0x80, 0x7FF, 0x800, u'№', 0xFFFF, 0xD83D, 0xDE00};
        // A fixed seed makes any failure reproducible. The units include 0x7F/0x80 and
        // 0x7FF/0x800, where UTF-8 grows from one to two and from two to three bytes.
        QRandomGenerator random(11);
        for (int round = 0; round < 5000; ++round) {
            QString text;
            const int length = random.bounded(60);
            for (int i = 0; i < length; ++i)
                text.append(QChar(units[random.bounded(units.size())]));
            BinaryWriter writer;
            writer.writeText(text);
            const QByteArray utf8 = referenceUtf8(text);
            // The failure message shows the text's UTF-16 units in hex, since lone surrogates
            // cannot be printed reliably.
            if (writer.bytes().toByteArray() != textValue(utf8) || utf8Length(text) != utf8.size())
                QFAIL(qPrintable(QStringLiteral("wrong UTF-8 for %1").arg(QString::fromLatin1(
                    QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2).toHex(' ')))));
        }
    }

    void recordLengthIsCountedExactly_data()
    {
        QTest::addColumn<QStringList>("texts");
        QStringList plain;
        // The fields repeat zero to three times, so the record mixes empty and non-empty texts.
        for (int i = 0; i < 16; ++i)
            plain << QStringLiteral("Поле %1 field").arg(i).repeated(i % 4);
        QTest::addRow("plain") << plain;
        QTest::addRow("all empty") << QStringList(16, QString());
        // Split between two fields, the halves of a pair are two lone
        // surrogates, three bytes each.
        QStringList split = plain;
        split[3] = QStringLiteral("x") + QChar(0xD83D);
        split[4] = QChar(0xDE00) + QStringLiteral("y");
        QTest::addRow("pair split between two fields") << split;
        QStringList aroundEmpty = split;
        aroundEmpty[4].clear();
        aroundEmpty[5] = QChar(0xDE00) + QStringLiteral("z");
        QTest::addRow("pair split around an empty field") << aroundEmpty;
        QStringList whole = plain;
        whole[15] = QStringLiteral("😀 конец");
        QTest::addRow("whole pair") << whole;
    }

    // The predicted length of a Hardware frame must equal what write produced. A miscount there
    // would misplace every frame after it.
    void recordLengthIsCountedExactly()
    {
        QFETCH(QStringList, texts);
        CodecTable codecs;
        codecs.add(std::make_shared<HardwareAdapter>());
        Hardware::Fields fields;
        // Every row holds exactly sixteen texts, so the copy fills the whole field array.
        std::copy(texts.cbegin(), texts.cend(), fields.begin());
        const Value value = RecordPtr(std::make_shared<Hardware>(fields));
        BinaryWriter writer(&codecs);
        const quint32 written = frame::write(writer, Key(quint32(7)), &value);
        QCOMPARE(frame::length(Key(quint32(7)), &value, codecs), qsizetype(written));
    }

    // Every cut from the end of b to the whole file. c counts only once it is complete. d deletes
    // key 1 only when the file is whole. For example, a cut one byte past a + b + c keeps keys 0,
    // 1 and 2, has validBytes of a + b + c, and gives a stop reason.
    void cutTailKeepsExactlyTheCompleteFrames()
    {
        const QByteArray a = makeFrame(intKey(0), textValue(QByteArray("first")));
        const QByteArray b = makeFrame(intKey(1), intValue(42));
        const QByteArray c = makeFrame(intKey(2), cartItemValue({QStringLiteral("д"), QStringLiteral("a")}, 3));
        const QByteArray d = makeFrame(intKey(1)); // deletes b
        const QByteArray file = a + b + c + d;
        const qsizetype lastTwo = a.size() + b.size();
        for (qsizetype cut = lastTwo; cut <= file.size(); ++cut) {
            const LoadResult result = BoxLoader::load(QByteArrayView(file).first(cut), m_codecs);
            QList<quint32> expected{0, 1};
            qsizetype valid = lastTwo;
            if (cut >= lastTwo + c.size()) {
                expected.append(2);
                valid += c.size();
            }
            if (cut == file.size()) {
                expected.removeAt(1);
                valid = file.size();
            }
            QCOMPARE(keysOf(result), QList<Key>(expected.cbegin(), expected.cend()));
            QCOMPARE(result.validBytes, valid);
            // A stop reason is given exactly when bytes remain after the last complete frame.
            QCOMPARE(result.stopReason.isEmpty(), cut == valid);
        }
    }

    void flippedByteLosesThatFrameAndAllAfter()
    {
        const QByteArray a = makeFrame(intKey(0), textValue(QByteArray("keep")));
        const QByteArray b = makeFrame(intKey(1), textValue(QStringLiteral("повреждённый")));
        const QByteArray c = makeFrame(intKey(2), intValue(7)); // intact, but after the damage
        // Every byte of b is flipped in turn, including its length and checksum. Loading stops at
        // b, so c is lost too, even though it is intact.
        for (qsizetype i = 0; i < b.size(); ++i) {
            QByteArray file = a + b + c;
            file[a.size() + i] = char(file[a.size() + i] ^ 0x5A);
            const LoadResult result = BoxLoader::load(file, m_codecs);
            QCOMPARE(keysOf(result), QList<Key>{quint32(0)});
            QCOMPARE(result.validBytes, a.size());
            QVERIFY(!result.stopReason.isEmpty());
        }
    }

    // Replay in file order. Rewriting 3 and deleting 7 each count one deletion, while deleting the
    // absent key 9 counts none. autoIncrement is 7: the removed 7 counts, but the absent key 9
    // deleted without a value does not. Frames counts all nine.
    void replayRules()
    {
        QByteArray file;
        file += makeFrame(intKey(3), textValue(QByteArray("three")));
        file += makeFrame(textKey("b"), intValue(1));
        file += makeFrame(intKey(1), textValue(QByteArray("one")));
        file += makeFrame(textKey("a"), intValue(2));
        file += makeFrame(intKey(3), textValue(QByteArray("three again"))); // replaces: +1 deleted
        file += makeFrame(intKey(9)); // deletes nothing: no count
        file += makeFrame(intKey(7), intValue(5));
        file += makeFrame(intKey(7)); // removes: +1 deleted, 7 still counts for the counter
        file += makeFrame(intKey(4), intValue(4) + QByteArray("trailing bytes are skipped"));
        const LoadResult result = BoxLoader::load(file, m_codecs);

        QCOMPARE(keysOf(result), (QList<Key>{quint32(1), quint32(3), quint32(4), QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(result.deleted, 2u);
        QCOMPARE(result.autoIncrement, 7);
        QCOMPARE(result.frames, 9);
        QCOMPARE(std::get<QString>(result.entries[1].value), QStringLiteral("three again"));
        // The trailing bytes after the integer in key 4's frame are skipped, and its value is
        // still read.
        QCOMPARE(std::get<qint64>(result.entries[2].value), 4);
        QCOMPARE(result.validBytes, file.size());
        // The entry remembers the frame that last wrote it.
        const qsizetype againAt = file.indexOf("three again") - 4 - 1 - 5 - 4;
        QCOMPARE(qsizetype(result.entries[1].ref.offset), againAt);
    }

    void emptyDataIsAnEmptyBox()
    {
        const LoadResult result = BoxLoader::load(QByteArrayView(), m_codecs);
        QVERIFY(result.entries.empty());
        QCOMPARE(result.autoIncrement, -1);
        // Empty data is not an error. There are no entries, and -1 marks that no integer key
        // exists.
        QCOMPARE(result.validBytes, 0);
    }

    void impossibleLengthsStopLoading_data()
    {
        // Each tail cannot start a frame: fewer than four bytes, a length under eight, a length
        // past the end, or a length of zero.
        QTest::addColumn<QByteArray>("tail");
        QTest::addRow("three bytes left") << QByteArray::fromHex("0d0000");
        QTest::addRow("length below 8") << QByteArray::fromHex("07000000000000000000");
        QTest::addRow("length beyond the end") << QByteArray::fromHex("ffffffff00050000");
        QTest::addRow("zero length") << QByteArray(16, '\0');
    }

    // These count as a damaged tail, not an error. The good frame is kept and no exception is
    // thrown.
    void impossibleLengthsStopLoading()
    {
        QFETCH(QByteArray, tail);
        const QByteArray good = makeFrame(intKey(0), intValue(1));
        const LoadResult result = BoxLoader::load(good + tail, m_codecs);
        QCOMPARE(result.entries.size(), size_t(1));
        QCOMPARE(result.validBytes, good.size());
    }

    // Big files are checked in slices on several threads; the first bad frame
    // in file order must still decide, whichever slice it falls in.
    void bigFileFirstBadFrameDecides_data()
    {
        // Both columns are frame indexes. A load fails only when the undecodable frame comes
        // before the first damaged one, since damage ends loading first.
        QTest::addColumn<int>("damagedAt");     // -1: none
        QTest::addColumn<int>("undecodableAt"); // -1: none
        QTest::addColumn<bool>("fails");
        QTest::addRow("damage late in the file") << 30000 << -1 << false;
        QTest::addRow("damage early, undecodable later") << 100 << 35000 << false;
        QTest::addRow("undecodable late in the file") << -1 << 35000 << true;
        QTest::addRow("undecodable early, damage later") << 39000 << 5 << true;
        QTest::addRow("intact") << -1 << -1 << false;
    }

    void bigFileFirstBadFrameDecides()
    {
        QFETCH(int, damagedAt);
        QFETCH(int, undecodableAt);
        QFETCH(bool, fails);
        constexpr int count = 40000;
        // Every frame is the same size, and the undecodable value (a type byte plus eight bytes)
        // keeps that size, so frame i starts at i * frameSize.
        const qsizetype frameSize = makeFrame(intKey(0), intValue(0)).size();
        QByteArray file;
        file.reserve(count * frameSize);
        for (int i = 0; i < count; ++i)
            file += makeFrame(intKey(quint32(i)), i == undecodableAt ? byte(9) + QByteArray(8, 'x') : intValue(i));
        if (damagedAt >= 0)
            file[damagedAt * frameSize + 7] = char(file[damagedAt * frameSize + 7] ^ 0x10);
        try {
            const LoadResult result = BoxLoader::load(file, m_codecs);
            QVERIFY(!fails);
            // Frame i stores value i, so the last kept value is kept - 1.
            const int kept = damagedAt >= 0 ? damagedAt : count;
            QCOMPARE(qsizetype(result.entries.size()), kept);
            QCOMPARE(result.validBytes, kept * frameSize);
            QCOMPARE(std::get<qint64>(result.entries.back().value), kept - 1);
        } catch (const StoreError &error) {
            QVERIFY2(fails, error.what());
            // The message has to name the byte offset of the undecodable frame.
            QVERIFY(QByteArray(error.what()).contains(QByteArray::number(undecodableAt * frameSize)));
        }
    }

    void undecodableFrameFailsTheLoad_data()
    {
        QTest::addColumn<QByteArray>("bad");
        QTest::addColumn<QString>("reason");
        QTest::addRow("key kind 2") << makeFrame(byte(2) + u32(1), intValue(1)) << "Unknown key kind 2.";
        QTest::addRow("unknown value type") << makeFrame(intKey(1), byte(7)) << "Unknown value type 7.";
        QTest::addRow("record without codec") << makeFrame(intKey(1), byte(32) + byte(0)) << "No codec is registered for type id 0.";
        QTest::addRow("text not UTF-8") << makeFrame(intKey(1), textValue(QByteArray("\xC3\x28"))) << "A text is not valid UTF-8.";
        QTest::addRow("text key not UTF-8") << makeFrame(textKey("\xFF"), intValue(1)) << "A text is not valid UTF-8.";
        QTest::addRow("cart line with a missing field")
            << makeFrame(intKey(1), byte(33) + byte(1) + byte(16) + intValue(1)) << "Type error: field 0 of CartItem is missing.";
        QTest::addRow("no key at all") << makeFrame(QByteArray()) << "Not enough bytes available.";
        QTest::addRow("value cut inside the frame") << makeFrame(intKey(1), byte(4) + u32(100) + "abc") << "Not enough bytes available.";
    }

    // Unlike a damaged frame, an intact frame that cannot be decoded fails the whole load. The
    // message gives its offset, good.size(), and the reason from the row.
    void undecodableFrameFailsTheLoad()
    {
        QFETCH(QByteArray, bad);
        QFETCH(QString, reason);
        const QByteArray good = makeFrame(intKey(0), intValue(1));
        try {
            BoxLoader::load(good + bad + good, m_codecs);
            QFAIL("loaded");
        } catch (const StoreError &error) {
            QCOMPARE(QString::fromUtf8(error.what()),
                     QStringLiteral("The frame at offset %1 cannot be decoded: %2").arg(good.size()).arg(reason));
        }
    }
};

QTEST_GUILESS_MAIN(TestBoxFormat)
#include "test_box_format.moc"
