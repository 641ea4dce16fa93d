// The box store on real files: opening and settling, writes and their order,
// crash consistency, compaction, the lock against a second process, and
// failed writes.

#include "core/models/cart_item.h"
#include "core/models/cart_item_adapter.h"
#include "core/models/hardware.h"
#include "core/models/hardware_adapter.h"
#include "core/store/box.h"
#include "core/store/box_loader.h"
#include "core/store/box_store.h"
#include "core/store/change_listener.h"

#include "coro_test.h"
#include "frame_bytes.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <sys/resource.h>

using namespace lyra;
using namespace lyra::store;

namespace {

// Exercises BoxStore and its Box objects on files in a temporary directory. A box lives in
// name.vesk, holds name.lock while open and uses name.veskc during compaction. Asynchronous box
// calls are driven through runTask. File bytes are compared with frames from frame_bytes.h or with
// what BoxLoader reads back, and a new store stands in for the next run. Writes show in memory at
// once, reach the file in request order, and are rolled back on failure. main doubles as a helper
// process that holds a box, to test the lock between processes.
std::unique_ptr<BoxStore> newStore(const QString &directory)
{
    auto store = std::make_unique<BoxStore>();
    store->initialise(directory);
    store->registerCodec(std::make_shared<CartItemAdapter>());
    return store;
}

// Field 1 holds the article "A-" plus the name, and field 4 holds the name. describe shows the
// name and the count, so line("a") appears as "ax1".
std::shared_ptr<CartItem> line(const QString &name, int count = 1)
{
    CartItem::Fields fields;
    fields[1] = QStringLiteral("A-") + name;
    fields[4] = name;
    return std::make_shared<CartItem>(fields, count);
}

// "<missing>" is returned instead of empty, so a missing file never equals an expected empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The values of a box as texts, to compare boxes across runs.
QStringList describe(const Box *box)
{
    // Each entry becomes "key=value": records as name, "x", count (e.g. "0=onex1"), any record
    // other than a CartItem as "?", and a null as "null".
    QStringList out;
    for (qsizetype i = 0; i < box->length(); ++i) {
        const Value value = box->valueAt(i);
        QString text = keyText(box->keyAt(i)) + QLatin1Char('=');
        if (const qint64 *number = std::get_if<qint64>(&value))
            text += QString::number(*number);
        else if (const QString *string = std::get_if<QString>(&value))
            text += *string;
        else if (const RecordPtr *record = std::get_if<RecordPtr>(&value)) {
            const auto item = std::dynamic_pointer_cast<CartItem>(*record);
            text += item ? item->nameFull() + QLatin1Char('x') + QString::number(item->count()) : QStringLiteral("?");
        } else
            text += QStringLiteral("null");
        out.append(text);
    }
    return out;
}

// Delivers the box's change signals, which are posted as events and not sent inside the call.
void processEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// A codec with any type id, for the registry's range checks.
class ProbeCodec : public RecordCodec {
public:
    explicit ProbeCodec(int id)
        : m_id(id)
    {
    }
    int typeId() const override { return m_id; }
    std::type_index recordType() const override { return typeid(ProbeCodec); }
    void write(BinaryWriter &, const Record &) const override {}
    // Writes nothing and reads null; it exists only to give registerCodec a chosen id.
    RecordPtr read(BinaryReader &) const override { return nullptr; }

private:
    int m_id;
};

// The helper process: holds the box "cart" open until its input closes.
int holdBox(int argc, char **argv)
{
    // The helper is started as "<binary> --hold-box <dir>", so argv[2] is the box directory.
    QCoreApplication app(argc, argv);
    auto store = newStore(QString::fromLocal8Bit(argv[2]));
    try {
        runTask(store->openBox<CartItem>(QStringLiteral("cart")));
    } catch (const std::exception &error) {
        // On failure the error goes to stdout with exit code 1, where the test looks for the lock
        // message.
        std::printf("failed: %s\n", error.what());
        return 1;
    }
    // "open" tells the test the lock is held. fflush is needed because stdout to a pipe is not
    // flushed line by line.
    std::printf("open\n");
    std::fflush(stdout);
    std::string rest;
    std::getline(std::cin, rest); // until the test closes our input
    return 0;
}

} // namespace

class TestBox : public QObject {
    Q_OBJECT

private:
    // The directory lives as long as the test object; init empties and recreates it before each
    // test.
    QTemporaryDir m_dir;
    std::unique_ptr<BoxStore> m_store;

    QString path(const QString &file) const { return m_dir.filePath(file); }
    Box *openCart(const QString &name = QStringLiteral("cart"))
    {
        return runTask(m_store->openBox<CartItem>(name));
    }
    // Closes the current store's boxes and starts a new "run".
    Box *reopenCart()
    {
        // The box is closed through the old store before that store is replaced. Closing removes
        // cart.lock (see closedBoxRefusesEverything), so the new store can open the same file.
        for (const QString &name : {QStringLiteral("cart")})
            if (m_store->isOpen(name))
                runTask(m_store->box<CartItem>(name)->close());
        m_store = newStore(m_dir.path());
        return openCart();
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // Removing and recreating the directory gives each test an empty one at the same path.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        m_store = newStore(m_dir.path());
    }

    void cleanup() { m_store.reset(); }

    void missingFileIsCreatedEmpty()
    {
        Box *box = openCart();
        QCOMPARE(box->length(), 0);
        // A new box has autoIncrement -1, so the first add gets key 0.
        QCOMPARE(box->autoIncrement(), -1);
        QVERIFY(QFile::exists(path("cart.vesk")));
        // A new box file is zero bytes: it has no header, only frames.
        QCOMPARE(readFile(path("cart.vesk")).size(), 0);
        QVERIFY(QFile::exists(path("cart.lock")));
    }

    void missingDirectoryIsCreated()
    {
        // The path ends with a slash, and filePath must still equal the plainly joined path with
        // both missing levels created.
        m_store = newStore(path("deeper/still/") + QString());
        Box *box = openCart();
        QVERIFY(QFile::exists(path("deeper/still/cart.vesk")));
        QCOMPARE(box->filePath(), path("deeper/still/cart.vesk"));
    }

    void settling_data()
    {
        QTest::addColumn<bool>("withBox");
        QTest::addColumn<bool>("withCompaction");
        QTest::addColumn<QStringList>("expected");
        // When both files exist, the compaction file is discarded. In every row no .veskc remains
        // and a .vesk exists after the open.
        QTest::addRow("box file and compaction file: the box file wins") << true << true << QStringList{"0=from box"};
        QTest::addRow("only a compaction file: it becomes the box file") << false << true << QStringList{"0=from compaction"};
        QTest::addRow("only a box file") << true << false << QStringList{"0=from box"};
        QTest::addRow("neither") << false << false << QStringList{};
    }

    void settling()
    {
        QFETCH(bool, withBox);
        QFETCH(bool, withCompaction);
        QFETCH(QStringList, expected);
        if (withBox)
            writeFile(path("cart.vesk"), fixture::makeFrame(fixture::intKey(0), fixture::textValue(QByteArray("from box"))));
        if (withCompaction)
            writeFile(path("cart.veskc"), fixture::makeFrame(fixture::intKey(0), fixture::textValue(QByteArray("from compaction"))));
        Box *box = openCart();
        QCOMPARE(describe(box), expected);
        QVERIFY(!QFile::exists(path("cart.veskc")));
        QVERIFY(QFile::exists(path("cart.vesk")));
    }

    void namesAreCaseInsensitive()
    {
        // Names are folded to lower case, both for the box's name and for its file.
        Box *box = openCart(QStringLiteral("Cart"));
        QCOMPARE(box->name(), QStringLiteral("cart"));
        QVERIFY(QFile::exists(path("cart.vesk")));
        // Opening again under another spelling returns the same Box pointer.
        QCOMPARE(openCart(QStringLiteral("CART")), box);
        QCOMPARE(m_store->box<CartItem>(QStringLiteral("cArT")), box);
    }

    void overlappingOpensShareOneOpen()
    {
        // A second real open would fail on our own lock, so sharing is visible.
        auto first = m_store->openBox<CartItem>(QStringLiteral("cart"));
        // Both open tasks exist before either is run; the same pointer shows they share one open.
        auto second = m_store->openBox<CartItem>(QStringLiteral("Cart"));
        Box *a = runTask(std::move(first));
        Box *b = runTask(std::move(second));
        QCOMPARE(a, b);
    }

    void openErrors()
    {
        BoxStore bare;
        // A store that was never initialised has no directory, so opening fails.
        QVERIFY_THROWS_EXCEPTION(StoreError, runTask(bare.openBox<CartItem>(QStringLiteral("cart"))));

        // box() finds only boxes already open. After the open it still refuses a record type other
        // than the one opened, as openBox does.
        QVERIFY_THROWS_EXCEPTION(StoreError, m_store->box<CartItem>(QStringLiteral("cart")));
        openCart();
        QVERIFY_THROWS_EXCEPTION(StoreError, m_store->box<Hardware>(QStringLiteral("cart")));
        QVERIFY_THROWS_EXCEPTION(StoreError, runTask(m_store->openBox<Hardware>(QStringLiteral("cart"))));
    }

    void codecRegistry()
    {
        BoxStore store;
        // Id 1 belongs to the CartItem codec. Registering another codec with a taken id throws.
        QVERIFY(!store.isCodecRegistered(1));
        store.registerCodec(std::make_shared<CartItemAdapter>());
        QVERIFY(store.isCodecRegistered(1));
        QVERIFY_THROWS_EXCEPTION(StoreError, store.registerCodec(std::make_shared<CartItemAdapter>())); // taken

        // Ids are accepted from 0 to 223. 32 plus 223 is 255, the largest value a type byte can
        // hold.
        QVERIFY_THROWS_EXCEPTION(StoreError, store.registerCodec(std::make_shared<ProbeCodec>(224)));
        QVERIFY_THROWS_EXCEPTION(StoreError, store.registerCodec(std::make_shared<ProbeCodec>(-1)));
        store.registerCodec(std::make_shared<ProbeCodec>(223));
        QVERIFY(store.isCodecRegistered(223));
        QVERIFY(!store.isCodecRegistered(224));
    }

    void writingARecordWithoutCodecFails()
    {
        Box *box = openCart();
        const auto hardware = std::make_shared<Hardware>(Hardware::Fields{});
        // Only the CartItem codec is registered, so encoding a Hardware fails and neither memory
        // nor file changes.
        QVERIFY_THROWS_EXCEPTION(StoreError, runTask(box->add(RecordPtr(hardware))));
        QCOMPARE(box->length(), 0);
        QCOMPARE(readFile(path("cart.vesk")).size(), 0);
    }

    void writesTakeEffectInMemoryAtOnce()
    {
        Box *box = openCart();
        auto adding = box->add(RecordPtr(line("one")));
        // Nobody waited, yet the value is there.
        QCOMPARE(describe(box), QStringList{"0=onex1"});
        // A default-constructed Value is null, shown as "null".
        auto addingAll = box->addAll({RecordPtr(line("two")), qint64(5), QStringLiteral("text"), Value()});
        QCOMPARE(box->length(), 5);
        auto removing = box->removeAt(1);
        QCOMPARE(describe(box), (QStringList{"0=onex1", "2=5", "3=text", "4=null"}));
        // add returns the new key, and addAll returns the keys in order.
        QCOMPARE(runTask(std::move(adding)), 0u);
        QCOMPARE(runTask(std::move(addingAll)), (QList<quint32>{1, 2, 3, 4}));
        runTask(std::move(removing));
        // Reopening shows the file holds the same entries. Keys are not renumbered after a
        // removal, so key 1 stays missing.
        QCOMPARE(describe(reopenCart()), (QStringList{"0=onex1", "2=5", "3=text", "4=null"}));
    }

    void writesRunInRequestOrder()
    {
        Box *box = openCart();
        runTask(box->addAll({RecordPtr(line("a")), RecordPtr(line("b"))}));
        // None of these is awaited before the next is requested.
        std::vector<QCoro::Task<>> tasks;
        // Worked through in memory: c gets key 2, the put replaces key 0, removeAt(1) removes b by
        // position, and clear drops the remaining two. d then gets key 0 again, the put replaces
        // it, and 7 gets key 1.
        auto add = box->add(RecordPtr(line("c")));
        tasks.push_back(box->put(quint32(0), RecordPtr(line("a2", 4))));
        tasks.push_back(box->removeAt(1));
        auto clearing = box->clear();
        auto afterClear = box->add(RecordPtr(line("d")));
        tasks.push_back(box->put(quint32(0), RecordPtr(line("d2", 2))));
        auto last = box->add(qint64(7));
        const QStringList inMemory = describe(box);
        QCOMPARE(inMemory, (QStringList{"0=d2x2", "1=7"}));
        // clear returns 2 because only keys 0 and 2 were live after removeAt(1).
        QCOMPARE(runTask(std::move(clearing)), 2);
        QCOMPARE(runTask(std::move(afterClear)), 0u);
        QCOMPARE(runTask(std::move(last)), 1u);
        runTask(std::move(add));
        // Running the remaining tasks out of order does not change what reaches the file, which
        // must match memory.
        for (auto &task : tasks)
            runTask(std::move(task));
        QCOMPARE(describe(reopenCart()), inMemory);
    }

    void fileMatchesTheDocumentedExample()
    {
        // A frame is a u32 length that counts itself and the trailing CRC-32, then key kind 00
        // with a u32 key, the value, then the CRC. 0x16 is 22 bytes: 4+5+9+4 for integer 1.0. 0x12
        // is 18 bytes with an empty text (04, length 0). 0x0d is 13 bytes: a deletion of key 0,
        // which has no value.
        Box *box = openCart();
        runTask(box->add(qint64(1)));
        // This is an empty but non-null QString; it is stored as a text of length 0.
        runTask(box->add(QString(QLatin1String(""))));
        runTask(box->removeAt(0));
        QCOMPARE(readFile(path("cart.vesk")).toHex(' '),
                 QByteArray("16 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 f0 3f 13 f7 65 f2 "
                            "12 00 00 00 00 01 00 00 00 04 00 00 00 00 85 33 9c b4 "
                            "0d 00 00 00 00 00 00 00 00 f9 f3 46 17"));
    }

    void putReplacesAndSurvivesReopen()
    {
        Box *box = openCart();
        runTask(box->addAll({RecordPtr(line("a")), RecordPtr(line("b"))}));
        // A put on an existing key appends a new frame. The old frame of key 1 then counts as one
        // deleted entry.
        runTask(box->put(quint32(1), RecordPtr(line("b", 9))));
        QCOMPARE(box->deletedEntries(), 1u);
        // Key 7 was never handed out, so a put on it is refused.
        QVERIFY_THROWS_EXCEPTION(StoreError, runTask(box->put(quint32(7), qint64(1))));
        box = reopenCart();
        QCOMPARE(describe(box), (QStringList{"0=ax1", "1=bx9"}));
        // After reopening, deletedEntries is counted again from the superseded frame in the file.
        QCOMPARE(box->deletedEntries(), 1u);
    }

    void changedRecordObjectsAreSharedButNotStored()
    {
        Box *box = openCart();
        runTask(box->add(RecordPtr(line("a"))));
        // records returns the stored objects themselves. setCount changes memory, but no frame is
        // written.
        box->records<CartItem>().first()->setCount(5);
        QCOMPARE(box->records<CartItem>().first()->count(), 5);
        QCOMPARE(describe(reopenCart()), QStringList{"0=ax1"});
    }

    void positionsOutOfRange()
    {
        Box *box = openCart();
        runTask(box->add(qint64(1)));
        // Positions are checked both ways: -1 and length are out of range for reading and removing
        // alike, and nothing changes.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, box->valueAt(1));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, box->valueAt(-1));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, runTask(box->removeAt(1)));
        QCOMPARE(box->length(), 1);
    }

    void clearThenAddStartsAtKeyZero()
    {
        Box *box = openCart();
        runTask(box->addAll({qint64(1), qint64(2), qint64(3)}));
        runTask(box->removeAt(0));
        // clear returns the 2 live entries and resets deletedEntries. The file then holds only the
        // new frame, so clear starts the file over rather than appending deletions.
        QCOMPARE(runTask(box->clear()), 2);
        QCOMPARE(box->deletedEntries(), 0u);
        QCOMPARE(runTask(box->add(QStringLiteral("new"))), 0u);
        QCOMPARE(readFile(path("cart.vesk")), fixture::makeFrame(fixture::intKey(0), fixture::textValue(QByteArray("new"))));
    }

    void changeEventsAreQueued()
    {
        Box *box = openCart();
        QSignalSpy entries(box, &Box::entryChanged);
        auto task = box->addAll({qint64(1), qint64(2)});
        auto removal = box->removeAt(0);
        QCOMPARE(entries.count(), 0); // not inside the call
        processEvents();
        // Three events: the adds of keys 0 and 1, then the removal of key 0. The second argument
        // is true only for a removal.
        QCOMPARE(entries.count(), 3);
        QCOMPARE(entries.at(0).at(0).value<Key>(), Key(quint32(0)));
        QCOMPARE(entries.at(0).at(1).toBool(), false);
        QCOMPARE(entries.at(2).at(0).value<Key>(), Key(quint32(0)));
        QCOMPARE(entries.at(2).at(1).toBool(), true);
        runTask(std::move(task));
        runTask(std::move(removal));
    }

    void changeListenerCallsOncePerEvent()
    {
        Box *box = openCart();
        ChangeListener *listener = box->changeListener();
        // isSubscribed follows whether anything is connected to changed.
        QVERIFY(!listener->isSubscribed());
        int calls = 0;
        const auto connection = QObject::connect(listener, &ChangeListener::changed, [&calls] { ++calls; });
        QVERIFY(listener->isSubscribed());
        runTask(box->addAll({qint64(1), qint64(2), qint64(3)}));
        runTask(box->clear());
        processEvents();
        // Six calls: three adds and the three removals done by clear, one call per event.
        QCOMPARE(calls, 6);
        QObject::disconnect(connection);
        processEvents();
        QVERIFY(!listener->isSubscribed());
        runTask(box->add(qint64(4)));
        processEvents();
        QCOMPARE(calls, 6);
    }

    void closedBoxRefusesEverything()
    {
        Box *box = openCart();
        runTask(box->add(qint64(1)));
        runTask(box->close());
        QVERIFY(!box->isOpen());
        // Closing removes the lock file.
        QVERIFY(!QFile::exists(path("cart.lock")));
        QVERIFY_THROWS_EXCEPTION(StoreError, runTask(box->add(qint64(2))));
        QVERIFY_THROWS_EXCEPTION(StoreError, runTask(box->clear()));
        // A second close also throws, and box() no longer finds the box.
        QVERIFY_THROWS_EXCEPTION(StoreError, runTask(box->close()));
        QVERIFY_THROWS_EXCEPTION(StoreError, m_store->box<CartItem>(QStringLiteral("cart")));
        Box *again = openCart();
        // Opening again builds a new Box; the old pointer stays closed.
        QVERIFY(again != box);
        QCOMPARE(describe(again), QStringList{"0=1"});
    }

    void cutTailIsRepairedAtOpen()
    {
        Box *box = openCart();
        runTask(box->addAll({RecordPtr(line("a")), qint64(2)}));
        runTask(box->add(RecordPtr(line("длинное имя"))));
        runTask(box->removeAt(0));
        runTask(box->close());
        const QByteArray full = readFile(path("cart.vesk"));
        const LoadResult loaded = BoxLoader::load(full, m_store->codecs());
        // The last two frames: the cart line of key 2 and the deletion of key 0.
        const qsizetype thirdEnd = full.size() - 13;
        // The loaded live entries are keys 1 and 2, so entries[1] is key 2's frame. Its offset is
        // where the second frame ends.
        const qsizetype secondEnd = qsizetype(loaded.entries[1].ref.offset);
        // Every cut is tried from the end of the second frame to the full length. A partial third
        // frame is dropped. A whole third frame without the deletion keeps keys 0, 1 and 2. Only
        // the full file applies the deletion of key 0.
        for (qsizetype cut = secondEnd; cut <= full.size(); ++cut) {
            writeFile(path("cart.vesk"), full.left(cut));
            m_store = newStore(m_dir.path());
            Box *opened = openCart();
            QStringList expected{"0=ax1", "1=2"};
            qsizetype valid = secondEnd;
            if (cut >= thirdEnd) {
                expected.append("2=длинное имяx1");
                valid = thirdEnd;
            }
            if (cut == full.size()) {
                expected.removeFirst();
                valid = full.size();
            }
            QCOMPARE(describe(opened), expected);
            // Opening cuts the file back to the last whole frame, and writeOffset points there.
            QCOMPARE(readFile(path("cart.vesk")), full.left(valid));
            QCOMPARE(opened->writeOffset(), valid);
            // Writing after a repair continues right after the last good frame.
            if (cut == secondEnd + 5) {
                runTask(opened->add(qint64(9)));
                QCOMPARE(describe(reopenCart()), (QStringList{"0=ax1", "1=2", "2=9"})); // key 2 was lost with its frame
            }
            // The box is closed through m_store because reopenCart may have replaced the store in
            // this pass.
            runTask(m_store->box<CartItem>(QStringLiteral("cart"))->close());
        }
    }

    void damagedChecksumInSecondFrame()
    {
        QByteArray file = fixture::makeFrame(fixture::intKey(0), fixture::intValue(1));
        const qsizetype firstEnd = file.size();
        file += fixture::makeFrame(fixture::intKey(1), fixture::intValue(2));
        file += fixture::makeFrame(fixture::intKey(2), fixture::intValue(3));
        // Byte 10 of the second frame lies in its value, after the 4-byte length and 5-byte key,
        // so only its checksum fails.
        file[firstEnd + 10] = char(file[firstEnd + 10] ^ 1);
        writeFile(path("cart.vesk"), file);
        // Loading stops at the first bad frame. The intact third frame is dropped with it, and the
        // file is cut to the first frame.
        QCOMPARE(describe(openCart()), QStringList{"0=1"});
        QCOMPARE(readFile(path("cart.vesk")).size(), firstEnd);
    }

    void undecodableFrameFailsOpenAndLeavesTheFile()
    {
        const QByteArray file = fixture::makeFrame(fixture::intKey(0), fixture::intValue(1))
            + fixture::makeFrame(fixture::intKey(1), QByteArray(1, char(40))) // type id 8: no codec
            + QByteArray("torn tail");
        writeFile(path("cart.vesk"), file);
        try {
            openCart();
            QFAIL("opened");
        } catch (const StoreError &error) {
            // The first frame is 22 bytes, so the undecodable frame starts at offset 22.
            QVERIFY2(QByteArray(error.what()).contains("offset 22"), error.what());
        }
        // A frame with a good checksum that cannot be decoded fails the open. The file, torn tail
        // included, is left as it was, and the lock is released.
        QCOMPARE(readFile(path("cart.vesk")), file);
        QVERIFY(!QFile::exists(path("cart.lock")));
        QVERIFY(!m_store->isOpen(QStringLiteral("cart")));
        // A later open tries again rather than returning a stale failure.
        writeFile(path("cart.vesk"), QByteArray());
        QCOMPARE(openCart()->length(), 0);
    }

    void compactionThresholds_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("removals");
        QTest::addColumn<bool>("compacted");
        // The ratio shown is removals over entries left. Here compaction follows once removals
        // exceed 60 with a ratio of 0.1525, not at 0.122, and also when no entry is left.
        QTest::addRow("61 removed, 400 left: 0.1525") << 461 << 61 << true;
        QTest::addRow("61 removed, 500 left: 0.122") << 561 << 61 << false;
        QTest::addRow("60 removed, 10 left: not more than 60") << 70 << 60 << false;
        QTest::addRow("61 removed, none left") << 61 << 61 << true;
    }

    void compactionThresholds()
    {
        QFETCH(int, entries);
        QFETCH(int, removals);
        QFETCH(bool, compacted);
        Box *box = openCart();
        QList<Value> values;
        for (int i = 0; i < entries; ++i)
            values.append(qint64(i));
        runTask(box->addAll(values));
        for (int i = 0; i < removals; ++i)
            runTask(box->removeAt(0));
        // Each live integer frame is 22 bytes: 13 for length, key and CRC, plus a 9-byte value.
        // Each uncompacted removal leaves the old 22-byte frame and adds a 13-byte deletion.
        const qint64 liveBytes = qint64(entries - removals) * (13 + 9);
        if (compacted) {
            QCOMPARE(box->deletedEntries(), 0u);
            QCOMPARE(readFile(path("cart.vesk")).size(), liveBytes);
        } else {
            QCOMPARE(box->deletedEntries(), quint64(removals));
            QCOMPARE(readFile(path("cart.vesk")).size(), liveBytes + qint64(removals) * (22 + 13));
        }
        QCOMPARE(box->length(), entries - removals);
        // autoIncrement stays the last key handed out, entries - 1, whether or not compaction ran.
        QCOMPARE(box->autoIncrement(), entries - 1);
    }

    void compactionKeepsLiveFramesByteForByte()
    {
        Box *box = openCart();
        QList<Value> values;
        for (int i = 0; i < 40; ++i)
            values.append(RecordPtr(line(QStringLiteral("позиция %1").arg(i), i + 1)));
        runTask(box->addAll(values));
        // Two puts on key 3 leave two superseded frames behind the live one.
        runTask(box->put(quint32(3), qint64(33)));
        runTask(box->put(quint32(3), QStringLiteral("three")));
        for (int i = 0; i < 10; ++i)
            runTask(box->removeAt(2 * i));
        // Added after the replacements: its frame comes after the later put.
        runTask(box->add(QStringLiteral("last")));
        const QByteArray before = readFile(path("cart.vesk"));
        LoadResult loaded = BoxLoader::load(before, m_store->codecs());
        // Sorted by offset, the live frames are in file order. Compaction must copy exactly these
        // bytes, in this order.
        std::sort(loaded.entries.begin(), loaded.entries.end(),
                  [](const LoadedEntry &a, const LoadedEntry &b) { return a.ref.offset < b.ref.offset; });
        QByteArray expected;
        for (const LoadedEntry &entry : loaded.entries)
            expected += before.mid(qsizetype(entry.ref.offset), entry.ref.length);
        const QStringList memory = describe(box);

        runTask(box->compact());
        QCOMPARE(readFile(path("cart.vesk")), expected);
        QCOMPARE(box->deletedEntries(), 0u);
        // The next write starts at the end of the compacted file.
        QCOMPARE(box->writeOffset(), expected.size());
        QVERIFY(!QFile::exists(path("cart.veskc")));
        // Later writes append after the compacted frames and compact again correctly.
        runTask(box->removeAt(0));
        runTask(box->add(qint64(1)));
        const QStringList after = describe(box);
        QCOMPARE(describe(reopenCart()), after);
        // Removing position 0 and adding one entry shifts memory by one. Without its new last
        // entry, the new list equals the old one from its second entry on.
        QCOMPARE(after.mid(0, memory.size() - 1), memory.mid(1));
    }

    void compactionThatFindsTheFileShortFails()
    {
        Box *box = openCart();
        runTask(box->addAll({qint64(1), qint64(2), qint64(3)}));
        runTask(box->removeAt(0));
        QFile::resize(path("cart.vesk"), 30); // someone cut the file behind our back
        // Compaction finds the file shorter than expected and throws. The .veskc it wrote stays,
        // and the next open discards it because the box file exists.
        QVERIFY_THROWS_EXCEPTION(StoreError, runTask(box->compact()));
        QVERIFY(QFile::exists(path("cart.veskc")));
        QVERIFY(QFile::exists(path("cart.vesk")));
        runTask(box->close());
        m_store = newStore(m_dir.path());
        openCart();
        QVERIFY(!QFile::exists(path("cart.veskc"))); // the box file won
    }

    void secondProcessCannotOpenAnOpenBox()
    {
        QProcess holder;
        // The test binary itself is started with --hold-box, which main routes to holdBox.
        holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-box"), m_dir.path()});
        QVERIFY(holder.waitForStarted());
        // Waiting for "open" means the helper holds the lock before this process tries.
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readAll().trimmed(), QByteArray("open"));
        try {
            openCart();
            QFAIL("opened a box another process holds");
        } catch (const StoreError &error) {
            QVERIFY2(QByteArray(error.what()).contains("locked by another process"), error.what());
        }
        // A refused open leaves no box registered as open.
        QVERIFY(!m_store->isOpen(QStringLiteral("cart")));
        // The other way round: while we hold it, the helper fails.
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
        QCOMPARE(holder.exitCode(), 0);
        openCart();
        QProcess second;
        second.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-box"), m_dir.path()});
        QVERIFY(second.waitForFinished(10000));
        // The helper's catch prints the lock message and exits with 1.
        QCOMPARE(second.exitCode(), 1);
        QVERIFY(second.readAll().contains("locked by another process"));
    }

    void addAllTakesTheRecordsOfAListGivenToIt()
    {
        // A list moved in gives up its values to the box, a shared one is
        // only read: either way the box holds the very record objects.
        Box *box = openCart();
        const RecordPtr a = line("a");
        const RecordPtr b = line("b", 2);
        QList<Value> moved{a};
        const QList<Value> shared{b};
        runTask(box->addAll(std::move(moved)));
        runTask(box->addAll(shared));
        // The box holds the same record pointers, not copies, whichever way the list was passed.
        QCOMPARE(std::get<RecordPtr>(box->valueAt(0)), a);
        QCOMPARE(std::get<RecordPtr>(box->valueAt(1)), b);
        // The const list still holds b after addAll.
        QCOMPARE(std::get<RecordPtr>(shared[0]), b);
        QCOMPARE(describe(reopenCart()), (QStringList{"0=ax1", "1=bx2"}));
    }

    void largeWriteHoldsExactlyTheFrames()
    {
        // Thousands of records are encoded in parallel slices into one
        // buffer: the file must hold exactly the frames of the format, in
        // key order, and read back as the same records.
        m_store->registerCodec(std::make_shared<HardwareAdapter>());
        Box *box = runTask(m_store->openBox<Hardware>(QStringLiteral("data")));
        const QStringList samples{QString(), QStringLiteral("a"), QStringLiteral("16.12.2026"),
                                  QStringLiteral("Кабель ВВГнг(А)-LS \"Премиум\" 3х2,5"), QStringLiteral("№ 5 — 10 €"),
                                  QStringLiteral("\U0001F600 и ещё"), QStringLiteral("Наконечник кабельный ").repeated(7)};
        constexpr int count = 9000;
        QList<Value> values;
        QByteArray expected;
        for (int i = 0; i < count; ++i) {
            QStringList texts;
            Hardware::Fields fields;
            for (int f = 0; f < Hardware::FieldCount; ++f) {
                // Texts cycle through the samples with an index suffix so records differ. For
                // record 0, field 0 gets samples[0] (empty) plus "0".
                texts << samples[(i + 3 * f) % samples.size()] + QString::number(i % (f + 2));
                fields[size_t(f)] = texts.back();
            }
            values.append(RecordPtr(std::make_shared<Hardware>(fields)));
            // The expected file is built from fixture frames in key order, independently of the
            // store's writer.
            expected += fixture::makeFrame(fixture::intKey(quint32(i)), fixture::hardwareValue(texts));
        }
        QCOMPARE(runTask(box->addAll(values)).size(), count);
        QCOMPARE(readFile(path("data.vesk")), expected);

        runTask(box->close());
        m_store = newStore(m_dir.path());
        m_store->registerCodec(std::make_shared<HardwareAdapter>());
        const auto reread = runTask(m_store->openBox<Hardware>(QStringLiteral("data")))->records<Hardware>();
        QCOMPARE(reread.size(), count);
        for (int i = 0; i < count; ++i) {
            const auto original = std::static_pointer_cast<Hardware>(std::get<RecordPtr>(values[i]));
            // Fields are compared per record, and a mismatch is reported with its index.
            if (reread[i]->fields() != original->fields())
                QFAIL(qPrintable(QStringLiteral("record %1 reads back otherwise").arg(i)));
        }
    }

    void failedWriteIsUndone()
    {
        Box *box = openCart();
        runTask(box->addAll({RecordPtr(line("kept")), RecordPtr(line("changed"))}));
        const QByteArray before = readFile(path("cart.vesk"));
        QSignalSpy entries(box, &Box::entryChanged);
        processEvents();
        entries.clear();

        // The file may grow by 10 bytes only: each write below is cut short.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old;
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        // Ten spare bytes are fewer than any frame needs, so each of the three writes is cut
        // short.
        small.rlim_cur = rlim_t(before.size() + 10);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        QVERIFY_THROWS_EXCEPTION(StoreError, runTask(box->add(RecordPtr(line("lost")))));
        QVERIFY_THROWS_EXCEPTION(StoreError, runTask(box->put(quint32(1), RecordPtr(line("changed", 3)))));
        QVERIFY_THROWS_EXCEPTION(StoreError, runTask(box->removeAt(0)));
        // The old limit is restored before the checks below, so a failing check cannot leave it
        // lowered.
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &old), 0);

        QCOMPARE(describe(box), (QStringList{"0=keptx1", "1=changedx1"}));
        QCOMPARE(readFile(path("cart.vesk")), before); // no partial frame left behind
        processEvents();
        QCOMPARE(entries.count(), 6); // each change and each undo
        // The failed key is not handed out again.
        QCOMPARE(runTask(box->add(qint64(5))), 3u);
        // Key 2 is missing because the failed add had already taken it.
        QCOMPARE(describe(reopenCart()), (QStringList{"0=keptx1", "1=changedx1", "3=5"}));
    }
};

int main(int argc, char **argv)
{
    // A --hold-box first argument runs the helper instead of the tests.
    if (argc >= 3 && qstrcmp(argv[1], "--hold-box") == 0)
        return holdBox(argc, argv);
    // The QCoreApplication is needed for the event loop that runTask and the queued change events
    // rely on.
    QCoreApplication app(argc, argv);
    TestBox test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_box.moc"
