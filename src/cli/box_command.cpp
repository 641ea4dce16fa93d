// `lyra box dump FILE`: shows what a box file holds without changing it. It
// takes no lock and never repairs, so it is safe on the file of a running
// program.

#include "command.h"

#include "core/models/cart_item.h"
#include "core/models/cart_item_adapter.h"
#include "core/models/hardware.h"
#include "core/models/hardware_adapter.h"
#include "core/store/box_loader.h"
#include "core/store/codec_table.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace lyra::cli {

namespace {

// Qt does the quoting and escaping: the text is encoded as a one-element array and the brackets
// are cut off. a"b becomes ["a\"b"], which gives "a\"b".
QString jsonString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2)); // without the brackets
}

// Each field is quoted and the results are joined into a JSON array of Hardware::FieldCount
// strings.
QString jsonFields(const std::array<QString, Hardware::FieldCount> &fields)
{
    QStringList texts;
    for (const QString &field : fields)
        texts.append(jsonString(field));
    return QLatin1Char('[') + texts.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Numeric keys are printed bare, text keys quoted.
QString jsonKey(const store::Key &key)
{
    if (const quint32 *number = std::get_if<quint32>(&key))
        return QString::number(*number);
    return jsonString(std::get<QString>(key));
}

// Integers print bare and texts quoted. Hardware and CartItem records become objects with their
// type and fields, and CartItem adds its count. Anything else prints null.
QString jsonValue(const store::Value &value)
{
    if (const qint64 *number = std::get_if<qint64>(&value))
        return QString::number(*number);
    if (const QString *text = std::get_if<QString>(&value))
        return jsonString(*text);
    if (const store::RecordPtr *record = std::get_if<store::RecordPtr>(&value)) {
        if (const auto hardware = std::dynamic_pointer_cast<Hardware>(*record))
            return QStringLiteral("{\"type\":\"Hardware\",\"fields\":%1}").arg(jsonFields(hardware->fields()));
        if (const auto item = std::dynamic_pointer_cast<CartItem>(*record))
            return QStringLiteral("{\"type\":\"CartItem\",\"fields\":%1,\"count\":%2}")
                .arg(jsonFields(item->fields()))
                .arg(item->count());
    }
    return QStringLiteral("null");
}

int dump(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        return BadInput;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    // Only these two adapters are registered, so only records of these types can be decoded.
    store::CodecTable codecs;
    codecs.add(std::make_shared<HardwareAdapter>());
    codecs.add(std::make_shared<CartItemAdapter>());
    // A StoreError from the loader ends with BadInput before any line is printed.
    store::LoadResult result;
    try {
        result = store::BoxLoader::load(bytes, codecs);
    } catch (const store::StoreError &error) {
        err(QString::fromUtf8(error.what()));
        return BadInput;
    }
    // One JSON object per line for each entry, then a summary line, so the output is JSON lines
    // rather than one document.
    for (const store::LoadedEntry &entry : result.entries)
        out(QStringLiteral("{\"key\":%1,\"value\":%2}").arg(jsonKey(entry.key), jsonValue(entry.value)));
    out(QStringLiteral("{\"entries\":%1,\"frames\":%2,\"deleted\":%3,\"autoIncrement\":%4,\"validBytes\":%5,\"fileBytes\":%6}")
            .arg(result.entries.size())
            .arg(result.frames)
            .arg(result.deleted)
            .arg(result.autoIncrement)
            .arg(result.validBytes)
            .arg(result.totalBytes));
    return Done;
}

int run(const QStringList &args)
{
    if (args.size() != 2 || args.at(0) != QLatin1String("dump")) {
        err(QStringLiteral("usage: lyra box dump FILE"));
        return Usage;
    }
    return dump(args.at(1));
}

const CommandRegistration registration(QStringLiteral("box"), QStringLiteral("box dump FILE"), run);

} // namespace

} // namespace lyra::cli
