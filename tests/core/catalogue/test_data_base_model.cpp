/*
 * Runs DataBaseModel against a real box store in a fresh temporary directory. A price list in CSV
 * comes in through a NetworkData coroutine, is parsed, built into Hardware records and written
 * into the "data" box, and searches then run over that box. The tests check three outcomes: a good
 * download replaces the whole catalogue with keys starting at 0, a failed one leaves both the
 * records and the file bytes untouched, and a list without data rows empties the box yet still
 * throws. Search is checked for case folding over Latin and Cyrillic, exact substrings and result
 * order, and against a plain scan. Helpers build rows, supply or fail downloads, and read the
 * frame keys from the box file.
 */
#include "core/models/data_base_model.h"
#include "core/models/hardware_adapter.h"

#include "coro_test.h"
#include "log_capture.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <optional>

using namespace lyra;
using store::Box;
using store::BoxStore;

namespace {

// The sixteen column names. A data row needs at least sixteen cells, and cells past the sixteenth
// are dropped.
const QByteArray header = "date,article,workingName,modification,nameFull,price,priceWithVat,seriality,"
                          "productGroup,deliveryTerm,coarseness,hyperCoarseness,multiplicity,tnvedCode,"
                          "itemStatus,warrantyMonths\n";

// One data row: the date, then fifteen cells of which the fifth is the name.
QByteArray row(const QByteArray &date, const QByteArray &name, const QByteArray &lineEnd = "\n")
{
    // The name is always quoted, so commas and blanks in it stay in one cell. A double quote
    // inside it is not doubled, so callers must not pass one.
    return date + ",A-1,w,m,\"" + name + "\",100,120,s,g,5,c,h,1,8536,ok,12" + lineEnd;
}

DataBaseModel::NetworkData serve(QByteArray bytes)
{
    // The bytes are captured by value, so the coroutine still has them after serve returns.
    return [bytes]() -> QCoro::Task<QByteArray> { co_return bytes; };
}

DataBaseModel::NetworkData failWith(const std::string &text)
{
    // The co_return makes the lambda a coroutine. The throw is therefore caught by the task and
    // rethrown when the task is awaited, not when the lambda is called.
    return [text]() -> QCoro::Task<QByteArray> {
        throw std::runtime_error(text);
        co_return QByteArray();
    };
}

// Integer-key frames of a box file: their keys, or nullopt when the file does
// not divide into whole frames.
std::optional<QList<quint32>> frameKeys(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    QList<quint32> keys;
    qsizetype at = 0;
    while (at < bytes.size()) {
        // A tail shorter than 13 bytes cannot be a whole frame.
        if (bytes.size() - at < 13)
            return std::nullopt;
        const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + at);
        // The length counts the frame's own header, so a value under 13 cannot be a real frame. A
        // frame running past the end of the file is cut short.
        if (length < 13 || at + length > bytes.size())
            return std::nullopt;
        keys.append(qFromLittleEndian<quint32>(bytes.constData() + at + 5));
        at += length;
    }
    return keys;
}

QStringList names(const QList<std::shared_ptr<Hardware>> &records)
{
    QStringList out;
    for (const auto &r : records)
        out.append(r->nameFull());
    return out;
}

} // namespace

class TestDataBaseModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void refreshReplacesTheCatalogue();
    void cellsAreTakenAsParsed();
    void largeListKeepsRowOrder();
    void failureLeavesTheCatalogue_data();
    void failureLeavesTheCatalogue();
    void noDataRowsEmptiesTheBox_data();
    void noDataRowsEmptiesTheBox();

    void search_data();
    void search();
    void searchHandsOutTheBoxObjects();
    void searchFollowsARefill();
    void searchOfAnEmptyBox();
    void searchAgreesWithAPlainScan();
    void lowerCaseOfEveryLatinAndCyrillicLetter();

private:
    // Fills the box through the download itself, as the program does.
    void fill(const QByteArray &csv);

    // These are optional so that init can build a new directory and store with emplace for every
    // test. cleanup resets the store before the directory that holds its files.
    std::optional<QTemporaryDir> m_dir;
    std::optional<BoxStore> m_store;
};

void TestDataBaseModel::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestDataBaseModel::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    m_store.emplace();
    m_store->initialise(m_dir->path());
}

void TestDataBaseModel::cleanup()
{
    m_store.reset();
    m_dir.reset();
}

void TestDataBaseModel::fill(const QByteArray &csv)
{
    runTask(DataBaseModel(*m_store).downloadDatabase(serve(csv)));
}

// Five old records are replaced by three. The keys start again at 0 rather than continuing from 5,
// and the returned text names the first new record.
void TestDataBaseModel::refreshReplacesTheCatalogue()
{
    fill(header + row("01.01.2024", "Старый 1") + row("01.01.2024", "Старый 2") + row("01.01.2024", "Старый 3")
         + row("01.01.2024", "Старый 4") + row("01.01.2024", "Старый 5"));

    LogCapture log;
    const QString first = runTask(DataBaseModel(*m_store).downloadDatabase(
        serve(header + row("02.02.2024", "Кабель") + row("02.02.2024", "Щит") + row("02.02.2024", "Лампа"))));

    QCOMPARE(first, QStringLiteral("Date: 02.02.2024, NameFull: Кабель"));
    // The log runs in order: download started and ended, adding started and ended, the new count,
    // then the first record.
    QCOMPARE(log.lines(), (QStringList{
                              QStringLiteral("⬇️Загрузка файла из сети"),
                              QStringLiteral("✅Загрузка завершена"),
                              QStringLiteral("➕Добавление в БД..."),
                              QStringLiteral("✅Добавление в БД завершено."),
                              QStringLiteral("Количество позиций в БД: 3"),
                              QStringLiteral("Date: 02.02.2024, NameFull: Кабель"),
                          }));
    Box *box = m_store->box<Hardware>(QStringLiteral("data"));
    QCOMPARE(box->length(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(box->keyAt(i), store::Key(quint32(i)));
    QCOMPARE(names(box->records<Hardware>()), (QStringList{"Кабель", "Щит", "Лампа"}));
    // Clear, compact, one add-all: the file holds the three new frames only.
    QCOMPARE(frameKeys(box->filePath()), (QList<quint32>{0, 1, 2}));
    QCOMPARE(box->deletedEntries(), 0u);
}

void TestDataBaseModel::cellsAreTakenAsParsed()
{
    // CR-only line ends, blanks around quotes, a quoted comma and doubled
    // quote, unquoted blanks kept, twenty cells of which four are dropped.
    QByteArray csv = header;
    // Every line end, the header's included, becomes CR, so no LF is left anywhere.
    csv.replace('\n', '\r');
    csv += "d1, a1 , \"w\" ,m,\"Кабель, \"\"медный\"\"\",1,2,3,4,5,6,7,8,9,10,11,x,y,z,w\r";
    // A row of exactly sixteen cells whose name is a single Cyrillic letter.
    csv += "d2,a2,w,m,ё,1,2,3,4,5,6,7,8,9,10,11\r";
    fill(csv);

    Box *box = m_store->box<Hardware>(QStringLiteral("data"));
    const auto records = box->records<Hardware>();
    QCOMPARE(records.size(), 2);
    const Hardware::Fields expected{QStringLiteral("d1"), QStringLiteral(" a1 "), QStringLiteral("w"),
                                    QStringLiteral("m"), QStringLiteral("Кабель, \"медный\""),
                                    QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                    QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                                    QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"),
                                    QStringLiteral("10"), QStringLiteral("11")};
    QCOMPARE(records[0]->fields(), expected);
    QCOMPARE(records[1]->nameFull(), QStringLiteral("ё"));
}

// 50000 rows go straight through the static parsePriceList and buildRecords, without the store.
// The header gives no record, so record i comes from data row i. Each record must be a RecordPtr
// to a Hardware, and one check per row reports the first row whose article or name is out of
// place.
void TestDataBaseModel::largeListKeepsRowOrder()
{
    // Enough rows to be built in slices on several threads.
    QByteArray csv = header;
    for (int i = 0; i < 50000; ++i)
        csv += "d,a" + QByteArray::number(i) + ",w,m,\"Имя \"\"" + QByteArray::number(i) + "\"\"\",1,2,3,4,5,6,7,8,9,10,11\n";
    const QList<store::Value> records = DataBaseModel::buildRecords(DataBaseModel::parsePriceList(csv));
    QCOMPARE(records.size(), 50000);
    for (int i = 0; i < records.size(); ++i) {
        const auto *record = std::get_if<store::RecordPtr>(&records[i]);
        QVERIFY(record && *record);
        const auto *item = dynamic_cast<const Hardware *>(record->get());
        QVERIFY(item);
        if (item->article() != QStringLiteral("a%1").arg(i) || item->nameFull() != QStringLiteral("Имя \"%1\"").arg(i))
            QFAIL(qPrintable(QStringLiteral("row %1 holds %2 / %3").arg(i).arg(item->article(), item->nameFull())));
    }
}

void TestDataBaseModel::failureLeavesTheCatalogue_data()
{
    // An empty networkFailure means the CSV is served; otherwise the download itself throws that
    // text. With beforeParse, the log stops before "Загрузка завершена", as for decoding and CSV
    // errors. With afterParse, it reaches "Добавление в БД...", as for rows with too few cells.
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("networkFailure");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("lines");

    const QStringList beforeParse{QStringLiteral("⬇️Загрузка файла из сети")};
    const QStringList afterParse{QStringLiteral("⬇️Загрузка файла из сети"), QStringLiteral("✅Загрузка завершена"),
                                 QStringLiteral("➕Добавление в БД...")};
    const QByteArray good = header + row("03.03.2024", "Новый");

    QTest::addRow("status not 200") << QByteArray() << QStringLiteral("Failed to load")
                                    << QStringLiteral("Failed to load") << beforeParse;
    QTest::addRow("invalid UTF-8") << QByteArray(good + "d,a,w,m,\xC0\xAF,1,2,3,4,5,6,7,8,9,10,11\n") << QString()
                                   << QStringLiteral("line 3, column 9: invalid UTF-8") << beforeParse;
    // 'n' is column 9, 'a' column 10 and the quote column 11.
    QTest::addRow("bad CSV") << QByteArray(good + "d,a,w,m,na\"me,1,2,3,4,5,6,7,8,9,10,11\n") << QString()
                             << QStringLiteral("line 3, column 11: double quote in an unquoted cell") << beforeParse;
    // An empty line is one empty cell, so row 3 has 1 cell. Rows are counted with the header as
    // row 1.
    QTest::addRow("empty line in the middle") << QByteArray(good + "\n" + row("03.03.2024", "Ещё")) << QString()
                                              << QStringLiteral("price-list row 3 has 1 cells, 16 are needed")
                                              << afterParse;
    // The last row needs no line end; its fifteen cells are still counted as row 3.
    QTest::addRow("short last row") << QByteArray(good + "a,b,c,d,e,f,g,h,i,j,k,l,m,n,o") << QString()
                                    << QStringLiteral("price-list row 3 has 15 cells, 16 are needed") << afterParse;
    // good already ends with a line end, so one more makes an empty row 3.
    QTest::addRow("second line end after the last row") << QByteArray(good + "\n") << QString()
                                                        << QStringLiteral("price-list row 3 has 1 cells, 16 are needed")
                                                        << afterParse;
}

// Afterwards the old records must be the very same objects, and the box file must match byte for
// byte. Every failure is caught as std::runtime_error, so each error raised here must derive from
// it.
void TestDataBaseModel::failureLeavesTheCatalogue()
{
    QFETCH(QByteArray, csv);
    QFETCH(QString, networkFailure);
    QFETCH(QString, error);
    QFETCH(QStringList, lines);

    fill(header + row("01.01.2024", "Старый 1") + row("01.01.2024", "Старый 2"));
    Box *box = m_store->box<Hardware>(QStringLiteral("data"));
    // Keeps the record pointers, so the loop below checks that the objects are the same ones, not
    // just equal in content.
    const auto before = box->records<Hardware>();
    QFile file(box->filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray fileBefore = file.readAll();
    file.close();

    LogCapture log;
    const DataBaseModel::NetworkData network =
        networkFailure.isEmpty() ? serve(csv) : failWith(networkFailure.toStdString());
    try {
        runTask(DataBaseModel(*m_store).downloadDatabase(network));
        QFAIL("the download succeeded");
    } catch (const std::runtime_error &e) {
        QCOMPARE(QString::fromUtf8(e.what()), error);
    }
    QCOMPARE(log.lines(), lines);
    const auto after = box->records<Hardware>();
    QCOMPARE(after.size(), before.size());
    for (qsizetype i = 0; i < after.size(); ++i)
        QCOMPARE(after[i].get(), before[i].get());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), fileBefore);
}

void TestDataBaseModel::noDataRowsEmptiesTheBox_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addRow("header only") << header;
    QTest::addRow("nothing") << QByteArray();
}

// Unlike a failure, a list with no data rows does empty the box and truncate its file to zero
// bytes. It then throws CatalogueError, after logging a count of 0.
void TestDataBaseModel::noDataRowsEmptiesTheBox()
{
    QFETCH(QByteArray, csv);
    fill(header + row("01.01.2024", "Старый"));

    LogCapture log;
    QVERIFY_THROWS_EXCEPTION(CatalogueError, runTask(DataBaseModel(*m_store).downloadDatabase(serve(csv))));
    QVERIFY(log.contains(QStringLiteral("Количество позиций в БД: 0")));
    Box *box = m_store->box<Hardware>(QStringLiteral("data"));
    QCOMPARE(box->length(), 0);
    QCOMPARE(QFileInfo(box->filePath()).size(), 0);
}

// A name is found when it contains the query after both are lowered. ё and е stay distinct, blanks
// in the query count, and a query never matches across two neighbouring names. Results keep the
// box order, and an empty query returns every name.
void TestDataBaseModel::search_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("found");

    QTest::addRow("empty query is everything")
        << QString()
        << QStringList{"Кабель медный ВВГ", "КАБЕЛЬ алюминиевый", "Провод медный", "Щит ёмкость", "Щит емкость",
                       "Lamp LED", "abc", "def", "Straße"};
    QTest::addRow("capitals find small letters") << QStringLiteral("КАБЕЛЬ")
                                                 << QStringList{"Кабель медный ВВГ", "КАБЕЛЬ алюминиевый"};
    QTest::addRow("small letters find capitals") << QStringLiteral("кабель а") << QStringList{"КАБЕЛЬ алюминиевый"};
    // "Провод медный" ends with the word, so the trailing blank leaves it out.
    QTest::addRow("trailing space does not match the name's end")
        << QStringLiteral("МЕДНЫЙ ") << QStringList{"Кабель медный ВВГ"};
    QTest::addRow("without the space both match") << QStringLiteral("медный")
                                                  << QStringList{"Кабель медный ВВГ", "Провод медный"};
    QTest::addRow("ё is not е") << QStringLiteral("ЁМК") << QStringList{"Щит ёмкость"};
    QTest::addRow("е is not ё") << QStringLiteral("емк") << QStringList{"Щит емкость"};
    QTest::addRow("latin") << QStringLiteral("led") << QStringList{"Lamp LED"};
    // "abc" and "def" are neighbours; "cde" could only match if the names were joined.
    QTest::addRow("never across two names") << QStringLiteral("cde") << QStringList{};
    QTest::addRow("whole name") << QStringLiteral("DEF") << QStringList{"def"};
    QTest::addRow("nothing found") << QStringLiteral("трансформатор") << QStringList{};
    // Two hundred letters, longer than any name here.
    QTest::addRow("query longer than any name") << QString(200, QLatin1Char('a')) << QStringList{};
    // A lower-case query finds the capital at the very start of a name.
    QTest::addRow("one letter matches once per name") << QStringLiteral("щ") << QStringList{"Щит ёмкость", "Щит емкость"};
}

void TestDataBaseModel::search()
{
    QFETCH(QString, query);
    QFETCH(QStringList, found);

    fill(header + row("d", "Кабель медный ВВГ") + row("d", "КАБЕЛЬ алюминиевый") + row("d", "Провод медный")
         + row("d", "Щит ёмкость") + row("d", "Щит емкость") + row("d", "Lamp LED") + row("d", "abc")
         + row("d", "def") + row("d", "Straße"));

    LogCapture log;
    const auto result = runTask(DataBaseModel(*m_store).containsItems(query));
    QCOMPARE(names(result), found);
    // The query is logged as given, followed by the number found.
    QCOMPARE(log.lines(), (QStringList{QStringLiteral("Search text: ") + query,
                                       QStringLiteral("Searched items length: ") + QString::number(found.size())}));
}

// The search hands out the box's own objects, not copies. "один" finds "Один" and "Одиннадцать"
// but not "Два".
void TestDataBaseModel::searchHandsOutTheBoxObjects()
{
    fill(header + row("d", "Один") + row("d", "Два") + row("d", "Одиннадцать"));
    const auto found = runTask(DataBaseModel(*m_store).containsItems(QStringLiteral("один")));
    const auto all = m_store->box<Hardware>(QStringLiteral("data"))->records<Hardware>();
    QCOMPARE(found.size(), 2);
    QCOMPARE(found[0].get(), all[0].get());
    QCOMPARE(found[1].get(), all[2].get());
}

// The same model, searched before and after a refill, finds the new records. Lists handed out
// earlier hold their records through shared pointers and keep them.
void TestDataBaseModel::searchFollowsARefill()
{
    fill(header + row("d", "Старый кабель"));
    const DataBaseModel model(*m_store);
    const auto old = runTask(model.containsItems(QStringLiteral("кабель")));
    QCOMPARE(names(old), QStringList{"Старый кабель"});

    fill(header + row("d", "Новый кабель") + row("d", "Новый щит"));
    QCOMPARE(names(runTask(model.containsItems(QStringLiteral("кабель")))), QStringList{"Новый кабель"});
    // The list handed out before keeps its own records.
    QCOMPARE(names(old), QStringList{"Старый кабель"});
}

// On a store whose Hardware codec is not yet registered, a search registers it and creates
// data.vesk. Both a query and an empty query find nothing in the empty box.
void TestDataBaseModel::searchOfAnEmptyBox()
{
    QVERIFY(!m_store->isCodecRegistered(HardwareAdapter::TypeId));
    LogCapture log;
    QVERIFY(runTask(DataBaseModel(*m_store).containsItems(QStringLiteral("кабель"))).isEmpty());
    QVERIFY(runTask(DataBaseModel(*m_store).containsItems(QString())).isEmpty());
    QVERIFY(m_store->isCodecRegistered(HardwareAdapter::TypeId));
    QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("data.vesk"))));
    QCOMPARE(log.lines().last(), QStringLiteral("Searched items length: 0"));
}

void TestDataBaseModel::searchAgreesWithAPlainScan()
{
    // Short names over a small alphabet give matches at every offset, at the
    // ends of names and across them, for queries of one to five letters.
    QRandomGenerator random(42);
    const QString alphabet = QStringLiteral("аАбБёЁеxX ");
    auto text = [&](int length) {
        QString t;
        for (int i = 0; i < length; ++i)
            t += alphabet[random.bounded(alphabet.size())];
        return t;
    };
    QByteArray csv = header;
    QStringList all;
    for (int i = 0; i < 400; ++i) {
        // bounded(0, 24) gives lengths 0 to 23, so empty names are among them.
        all.append(text(random.bounded(0, 24)));
        csv += row("d", all.last().toUtf8());
    }
    fill(csv);
    const DataBaseModel model(*m_store);
    for (int q = 0; q < 300; ++q) {
        // Queries are 1 to 5 characters long.
        const QString query = text(random.bounded(1, 6));
        QStringList expected;
        // The expected list is built in box order, using QString::toLower on both sides.
        for (const QString &name : all)
            if (name.toLower().contains(query.toLower()))
                expected.append(name);
        QCOMPARE(names(runTask(model.containsItems(query))), expected);
    }
}

void TestDataBaseModel::lowerCaseOfEveryLatinAndCyrillicLetter()
{
    // Names are lowered by a table for these letters, queries by Qt's full
    // mapping: the two must agree on every one of them. U+0130 lowers to two
    // units, Greek and the rest go the long way.
    QString letters;
    // The run covers U+0020 to U+04FF but leaves out U+0250 to U+03FF. The double quote is left
    // out because row does not double it, and U+0130 is tested on its own below. The whole run is
    // one name and also the query, so it must find itself.
    for (char16_t c = 0x20; c < 0x500; ++c) {
        if (c != u'"' && c != 0x130 && (c < 0x250 || c >= 0x400))
            letters.append(QChar(c));
    }
    // Qt lowers U+0130 to "i" followed by U+0307, so both the capital and that two-unit form must
    // find this name.
    const QString dotted = QStringLiteral("Стамбул \u0130STANBUL");
    fill(header + row("d", letters.toUtf8()) + row("d", dotted.toUtf8()) + row("d", "ΣΟΦΙΑ"));
    const DataBaseModel model(*m_store);
    QCOMPARE(names(runTask(model.containsItems(letters))), QStringList{letters});
    QCOMPARE(names(runTask(model.containsItems(QStringLiteral("\u0130stanbul")))), QStringList{dotted});
    QCOMPARE(names(runTask(model.containsItems(QStringLiteral("i\u0307stanbul")))), QStringList{dotted});
    QCOMPARE(names(runTask(model.containsItems(QStringLiteral("σοφ")))), QStringList{"ΣΟΦΙΑ"});
}

QTEST_GUILESS_MAIN(TestDataBaseModel)
#include "test_data_base_model.moc"
