/*
 * Builds the demo price list as UTF-8 CSV text. makeItem draws one random item from ten product
 * families. priceList wraps each item in a sixteen-column row in header order and quotes cells
 * through csvCell. One generator with a fixed seed is passed by reference through every draw, so
 * the output repeats only while the number and order of draws stay the same. Adding, removing or
 * reordering any pick changes every later row.
 */
#include "seed_data.h"

#include <QRegularExpression>
#include <QSet>

#include <random>

namespace lyra::localcloud {

namespace {
struct Item {
    QString article, workingName, modification, nameFull, group, tnved;
    double price = 0;
};

// Writes two decimals with a comma as the separator, e.g. 552 gives "552,00" and 662.4 gives
// "662,40".
QString money(double value)
{
    return QString::number(value, 'f', 2).replace('.', ',');
}

// Makes a uniform choice over the whole list. The list must not be empty, since size() - 1 would
// then be -1.
template<typename T>
const T &pick(std::mt19937 &rng, const QList<T> &list)
{
    return list.at(std::uniform_int_distribution<qsizetype>(0, list.size() - 1)(rng));
}

Item makeItem(std::mt19937 &rng)
{
    Item item;
    // There are ten families; case 9 is handled by default.
    switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
    case 0: {
        const int poles = pick(rng, QList<int>{1, 2, 3, 4});
        const int current = pick(rng, QList<int>{1, 2, 3, 4, 6, 10, 13, 16, 20, 25, 32, 40, 50, 63});
        const QString curve = pick(rng, QList<QString>{"B", "C", "D"});
        // The current is padded to three digits. Two poles, 16 A and curve C give "MVA20-2-016-C",
        // priced 180 + 300 + 72 = 552.
        item.article = QStringLiteral("MVA20-%1-%2-%3").arg(poles).arg(current, 3, 10, QLatin1Char('0')).arg(curve);
        item.workingName = "ВА47-29";
        item.modification = QStringLiteral("%1P %2А %3").arg(poles).arg(current).arg(curve);
        item.nameFull = QStringLiteral("Автоматический выключатель ВА47-29 %1P %2А %3 4,5кА").arg(poles).arg(current).arg(curve);
        item.group = "Автоматические выключатели";
        item.tnved = "8536209010";
        item.price = 180 + poles * 150 + current * 4.5;
        break;
    }
    case 1: {
        const int cores = pick(rng, QList<int>{2, 3, 4, 5});
        const QString section = pick(rng, QList<QString>{"1,5", "2,5", "4", "6", "10", "16", "25", "35"});
        const QString brand = pick(rng, QList<QString>{"ВВГнг(А)-LS", "ВВГ-Пнг(А)", "NYM", "ВВГнг(А)-FRLS", "АВВГ"});
        // Only the letters of the brand stay in the article. "ВВГнг(А)-LS" becomes "ВВГнгАLS", so
        // 3 cores of section "4" give "KAB-ВВГнгАLS-3x4", priced 3·4·9 + 120 + 3 = 231.
        item.article = QStringLiteral("KAB-%1-%2x%3").arg(QString(brand).remove(QRegularExpression("[^A-Za-zА-Яа-я]"))).arg(cores).arg(section);
        item.workingName = brand;
        item.modification = QStringLiteral("%1х%2").arg(cores).arg(section);
        item.nameFull = QStringLiteral("Кабель %1 %2х%3 ок(N)-0,66 кВ (бухта 100 м)").arg(brand).arg(cores).arg(section);
        item.group = "Кабель и провод";
        item.tnved = "8544499108";
        item.price = cores * section.toDouble() * 9.0 + cores * 40.0 + section.size() * 3.0;
        // This floor keeps small cables at no less than 60 plus 10 per core.
        if (item.price < 60)
            item.price = 60 + cores * 10.0;
        break;
    }
    case 2: {
        const QString series = pick(rng, QList<QString>{"Валенсия", "Этюд", "Прима", "Афина", "Аврора"});
        const QString kind = pick(rng, QList<QString>{"Розетка 2P+E 16А", "Выключатель одноклавишный 10А",
                                                        "Выключатель двухклавишный 10А", "Розетка двойная 2P+E 16А",
                                                        "Розетка телефонная RJ11"});
        const QString colour = pick(rng, QList<QString>{"белая", "слоновая кость", "антрацит", "алюминий"});
        // The three-digit number also comes from the generator, so it adds a draw whether or not
        // the item is kept.
        item.article = QStringLiteral("EM-%1-%2").arg(series.left(3).toUpper()).arg(std::uniform_int_distribution<int>(100, 999)(rng));
        item.workingName = series;
        item.modification = colour;
        item.nameFull = QStringLiteral("%1 серии \"%2\", скрытая установка, %3").arg(kind, series, colour);
        item.group = "Розетки и выключатели";
        item.tnved = "8536690008";
        // The price is a flat range from 95 to 495.
        item.price = 95 + std::uniform_int_distribution<int>(0, 400)(rng);
        break;
    }
    case 3: {
        const int watts = pick(rng, QList<int>{8, 12, 18, 24, 36, 40, 50});
        const int ip = pick(rng, QList<int>{20, 40, 54, 65});
        const int kelvin = pick(rng, QList<int>{3000, 4000, 6500});
        item.article = QStringLiteral("LDPO-%1-%2-%3").arg(watts).arg(ip).arg(kelvin);
        item.workingName = QStringLiteral("ДПО-%1").arg(watts);
        item.modification = QStringLiteral("%1К IP%2").arg(kelvin).arg(ip);
        item.nameFull = QStringLiteral("Светильник светодиодный ДПО-%1Вт %2К IP%3, круглый").arg(watts).arg(kelvin).arg(ip);
        item.group = "Светильники";
        item.tnved = "9405119009";
        // For example, 24 W at IP54 gives 250 + 528 + 162 = 940.
        item.price = 250 + watts * 22.0 + ip * 3.0;
        break;
    }
    case 4: {
        const int modules = pick(rng, QList<int>{4, 6, 9, 12, 18, 24, 36, 48});
        const QString kind = pick(rng, QList<QString>{"ЩРН", "ЩРВ", "ЩРН-П", "ЩУ"});
        const int ip = pick(rng, QList<int>{31, 41, 54, 66});
        // The Cyrillic kind maps to a Latin code for the article: "ЩРН-П" gives NP, "ЩРВ" gives V,
        // "ЩУ" gives U, and anything else gives N. For example, 12 modules at IP54 cost 700 + 1020
        // + 324 = 2044.
        item.article = QStringLiteral("SHR-%1-%2-%3").arg(kind == "ЩРН-П" ? "NP" : kind == "ЩРВ" ? "V" : kind == "ЩУ" ? "U" : "N").arg(modules).arg(ip);
        item.workingName = kind;
        item.modification = QStringLiteral("%1 модулей IP%2").arg(modules).arg(ip);
        item.nameFull = QStringLiteral("Щит распределительный %1-%2 IP%3, металл, с дверцей").arg(kind).arg(modules).arg(ip);
        item.group = "Щиты и боксы";
        item.tnved = "8538100000";
        item.price = 700 + modules * 85.0 + ip * 6.0;
        break;
    }
    case 5: {
        const int poles = pick(rng, QList<int>{2, 4});
        const int current = pick(rng, QList<int>{16, 25, 32, 40, 63, 80, 100});
        const int leak = pick(rng, QList<int>{10, 30, 100, 300});
        const QString type = pick(rng, QList<QString>{"AC", "A"});
        item.article = QStringLiteral("MDV10-%1-%2-%3-%4").arg(poles).arg(current).arg(leak).arg(type);
        item.workingName = "ВД1-63";
        item.modification = QStringLiteral("%1P %2А %3мА тип %4").arg(poles).arg(current).arg(leak).arg(type);
        item.nameFull = QStringLiteral("Выключатель дифференциального тока (УЗО) ВД1-63 %1P %2А %3мА тип %4").arg(poles).arg(current).arg(leak).arg(type);
        item.group = "УЗО и дифавтоматы";
        item.tnved = "8536209010";
        // Type A adds 600, so 2 poles, 25 A and type A give 900 + 500 + 300 + 600 = 2300.
        item.price = 900 + poles * 250.0 + current * 12.0 + (type == "A" ? 600 : 0);
        break;
    }
    case 6: {
        const int current = pick(rng, QList<int>{9, 12, 18, 25, 32, 40, 50, 65, 80, 95});
        const QString coil = pick(rng, QList<QString>{"24В", "110В", "230В", "400В"});
        const QString contacts = pick(rng, QList<QString>{"1НО", "1НЗ", "1НО+1НЗ"});
        // chopped(1) drops the trailing "В", so "230В" becomes "230". The contacts map to "10",
        // "01" or "11".
        item.article = QStringLiteral("KMI-%1-%2-%3").arg(current).arg(coil.chopped(1)).arg(contacts == "1НО" ? "10" : contacts == "1НЗ" ? "01" : "11");
        item.workingName = QStringLiteral("КМИ-%1").arg(current);
        item.modification = QStringLiteral("%1 AC %2").arg(coil, contacts);
        item.nameFull = QStringLiteral("Контактор малогабаритный КМИ %1А катушка %2 AC %3").arg(current).arg(coil, contacts);
        item.group = "Контакторы и пускатели";
        item.tnved = "8536490000";
        // For example, 25 A gives 650 + 700 = 1350.
        item.price = 650 + current * 28.0;
        break;
    }
    case 7: {
        const int watts = pick(rng, QList<int>{5, 7, 9, 11, 13, 15, 20, 25, 30});
        const QString base = pick(rng, QList<QString>{"E27", "E14", "GU10", "G13"});
        const int kelvin = pick(rng, QList<int>{3000, 4000, 6500});
        const QString shape = pick(rng, QList<QString>{"A60", "C37", "G45", "T8", "R50"});
        item.article = QStringLiteral("LED-%1-%2-%3-%4").arg(shape).arg(watts).arg(base).arg(kelvin);
        item.workingName = QStringLiteral("LED-%1").arg(shape);
        item.modification = QStringLiteral("%1Вт %2 %3К").arg(watts).arg(base).arg(kelvin);
        item.nameFull = QStringLiteral("Лампа светодиодная LED-%1 %2Вт 230В %3 %4К").arg(shape).arg(watts).arg(base).arg(kelvin);
        item.group = "Лампы";
        item.tnved = "8539500000";
        // For example, 9 W gives 45 + 58.5 = 103.5, written as "103,50".
        item.price = 45 + watts * 6.5;
        break;
    }
    case 8: {
        const QString section = pick(rng, QList<QString>{"2,5", "4", "6", "10", "16", "25", "35", "50", "70", "95"});
        const int hole = pick(rng, QList<int>{4, 5, 6, 8, 10, 12});
        // The comma in the section becomes a dot in the article, so "2,5" with M6 gives
        // "TML-2.5-6".
        item.article = QStringLiteral("TML-%1-%2").arg(QString(section).replace(',', '.')).arg(hole);
        item.workingName = "ТМЛ";
        item.modification = QStringLiteral("%1 мм², М%2").arg(section).arg(hole);
        item.nameFull = QStringLiteral("Наконечник кабельный медный луженый ТМЛ %1-%2, упаковка 50 шт.").arg(section).arg(hole);
        item.group = "Кабельные наконечники";
        item.tnved = "7419990000";
        // Sections written with a comma get 35 added. For example, "16" with M8 gives 120 + 224 +
        // 72 = 416.
        item.price = 120 + section.toDouble() * 14.0 + hole * 9.0;
        if (section.contains(','))
            item.price += 35;
        break;
    }
    default: {
        const int primary = pick(rng, QList<int>{50, 75, 100, 150, 200, 300, 400, 600, 800, 1000});
        const QString accuracy = pick(rng, QList<QString>{"0,5", "0,5S"});
        item.article = QStringLiteral("TTI-A-%1-%2").arg(primary).arg(accuracy == "0,5" ? "05" : "05S");
        item.workingName = "ТТИ-А";
        item.modification = QStringLiteral("%1/5А класс %2").arg(primary).arg(accuracy);
        item.nameFull = QStringLiteral("Трансформатор тока ТТИ-А %1/5А 5ВА класс точности %2").arg(primary).arg(accuracy);
        item.group = "Трансформаторы тока";
        item.tnved = "8504318000";
        // For example, 200 A in class "0,5S" gives 480 + 180 + 150 = 810.
        item.price = 480 + primary * 0.9 + (accuracy == "0,5S" ? 150 : 0);
        break;
    }
    }
    // The same item comes from several makers, each with its own article prefix.
    static const QList<QPair<QString, QString>> makers{
        {"ЛИРА", "LR"}, {"ЭнергоПром", "EP"}, {"Северный Ток", "ST"}, {"ВольтМастер", "VM"}, {"УралЭлектро", "UE"}};
    const auto &maker = pick(rng, makers);
    // The maker's two-letter code goes in front of the article and the maker's name at the end of
    // the full name. One product from two makers therefore yields two different full names.
    item.article = maker.second + '-' + item.article;
    item.nameFull += QStringLiteral(" (%1)").arg(maker.first);
    return item;
}
} // namespace

QString SeedData::csvCell(const QString &text)
{
    // Cells with no comma, quote, CR or LF are written bare. Any other cell is wrapped in quotes
    // with each quote doubled, so a"b becomes "a""b".
    if (!text.contains(',') && !text.contains('"') && !text.contains('\n') && !text.contains('\r'))
        return text;
    return '"' + QString(text).replace("\"", "\"\"") + '"';
}

QStringList SeedData::header()
{
    // There are sixteen columns, and the row in priceList must list its cells in this same order.
    return {"Дата", "Артикул", "Наименование рабочее", "Модификация", "Наименование полное", "Цена",
            "Цена с НДС", "Серийность товара", "Группа товара", "Срок поставки", "Крупность",
            "Гиперкрупность", "Кратность", "Код ТНВЭД", "Статус товара", "Гарантийный срок (месяцы)"};
}

QByteArray SeedData::priceList(int items)
{
    std::mt19937 rng(20261201u);  // fixed: the same list every time
    QString text = header().join(',') + '\n';
    // Holds the full names already written; a duplicate is skipped, so each full name occurs once.
    QSet<QString> names;
    int attempts = 0;
    // The loop stops after at most items·50 attempts, e.g. 150000 for the default 3000, so it ends
    // even if fewer unique names exist. The list then holds fewer than items rows.
    while (names.size() < items && attempts < items * 50) {
        ++attempts;
        Item item = makeItem(rng);
        // A skipped duplicate has still used up its draws, and the fixed seed makes that
        // repeatable.
        if (names.contains(item.nameFull))
            continue;
        names.insert(item.nameFull);
        // This is drawn before the row, so its draw comes first. Elements of a braced list are
        // evaluated left to right, so the row's own picks also run in a fixed order.
        const QString delivery = pick(rng, QList<QString>{"1", "3", "5", "7", "10", "14", "21", "По запросу"});
        // "Цена с НДС" is the price times 1.2. Repeated entries weight a pick: "Серийный" comes
        // two times in three and "Активный" three times in five.
        const QStringList row{
            priceListDate(),
            item.article,
            item.workingName,
            item.modification,
            item.nameFull,
            money(item.price),
            money(item.price * 1.2),
            pick(rng, QList<QString>{"Серийный", "Серийный", "Заказной"}),
            item.group,
            delivery,
            pick(rng, QList<QString>{"1", "5", "10", "20"}),
            pick(rng, QList<QString>{"10", "50", "100", "200"}),
            pick(rng, QList<QString>{"1", "1", "5", "10"}),
            item.tnved,
            pick(rng, QList<QString>{"Активный", "Активный", "Активный", "Новинка", "Вывод из ассортимента"}),
            pick(rng, QList<QString>{"12", "24", "36", "60"}),
        };
        QStringList cells;
        for (const QString &cell : row)
            cells.append(csvCell(cell));
        text += cells.join(',') + '\n';
    }
    return text.toUtf8();
}

} // namespace lyra::localcloud
