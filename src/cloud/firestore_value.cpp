/*
 * Converts between QVariant values and the database's typed JSON value objects, each a one-key
 * object such as {"stringValue": ...}. encodeValue picks the key from the QVariant's type id and
 * recurses through lists and maps via encodeFields; decodeValue reads the single key back and
 * recurses through decodeFields. Timestamps pass through timestampText and parseTimestamp, which
 * hold time in UTC at millisecond precision. Encoding throws ServiceError for what the protocol
 * cannot hold, while decoding never throws and answers a null QVariant instead.
 */
#include "cloud/firestore_value.h"

#include "cloud/cloud_errors.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>

#include <cmath>

namespace lyra::firestore {

QString timestampText(const QDateTime &time)
{
    // QDateTime keeps milliseconds only, so three zeros pad the fraction to six digits: a time of
    // 09:05:07.042 UTC is written ending in T09:05:07.042000Z.
    const QDateTime utc = time.toUTC();
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("000Z");
}

QDateTime parseTimestamp(const QString &text)
{
    static const QRegularExpression form(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[Tt](\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?(?:([Zz])|([+-])(\d{2}):(\d{2}))$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Pads or cuts the fraction to milliseconds: ".5" gives "500", ".123456" gives "123", and no
    // fraction gives "000".
    const QString fraction = (m.captured(7) + QStringLiteral("000")).left(3);
    const QTime clock(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), fraction.toInt());
    // The pattern accepts out-of-range fields such as month 13 or hour 25; the QDate and QTime
    // validity checks reject them.
    if (!date.isValid() || !clock.isValid())
        return {};
    QDateTime result(date, clock, Qt::UTC);
    // Group 8 holds "Z" when present; otherwise the numeric offset is subtracted to reach UTC, so
    // 12:00:00+03:00 becomes 09:00:00 UTC and 12:00:00-01:30 becomes 13:30:00 UTC.
    if (m.captured(8).isEmpty()) {
        const int offset = (m.captured(10).toInt() * 60 + m.captured(11).toInt()) * 60;
        result = result.addSecs(m.captured(9) == QLatin1String("+") ? -offset : offset);
    }
    return result;
}

QJsonObject encodeValue(const QVariant &value)
{
    // An invalid QVariant, which is also what the decoder produces for nullValue, encodes back to
    // nullValue.
    if (!value.isValid())
        return {{QStringLiteral("nullValue"), QJsonValue::Null}};
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::QChar:
        return {{QStringLiteral("stringValue"), value.toString()}};
    case QMetaType::Bool:
        return {{QStringLiteral("booleanValue"), value.toBool()}};
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // The protocol carries 64-bit integers as decimal text; every signed type listed and UInt
        // fit in qint64.
        return {{QStringLiteral("integerValue"), QString::number(value.toLongLong())}};
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        bool ok = false;
        // Unsigned 64-bit values above the qint64 maximum have no database counterpart and raise
        // ServiceError instead of wrapping to a negative number.
        const qint64 n = value.toLongLong(&ok);
        if (!ok || value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            throw ServiceError(QStringLiteral("integer out of the database's range"));
        return {{QStringLiteral("integerValue"), QString::number(n)}};
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // JSON has no NaN or infinity; the protocol writes them as texts.
        if (std::isnan(d))
            return {{QStringLiteral("doubleValue"), QStringLiteral("NaN")}};
        if (std::isinf(d))
            return {{QStringLiteral("doubleValue"), d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity")}};
        // Finite doubles go out as plain JSON numbers.
        return {{QStringLiteral("doubleValue"), d}};
    }
    case QMetaType::QDateTime:
        return {{QStringLiteral("timestampValue"), timestampText(value.toDateTime())}};
    case QMetaType::QByteArray:
        // Base64 output is plain ASCII, so reading it as Latin-1 is exact.
        return {{QStringLiteral("bytesValue"), QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QJsonArray values;
        for (const QVariant &item : value.toList())
            values.append(encodeValue(item));
        QJsonObject array;
        // An empty list omits "values"; decoding reads a missing "values" as an empty array, so
        // the round trip still yields an empty list.
        if (!values.isEmpty())
            array.insert(QStringLiteral("values"), values);
        return {{QStringLiteral("arrayValue"), array}};
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        QJsonObject inner;
        if (!map.isEmpty())
            inner.insert(QStringLiteral("fields"), encodeFields(map));
        return {{QStringLiteral("mapValue"), inner}};
    }
    case QMetaType::Nullptr:
        return {{QStringLiteral("nullValue"), QJsonValue::Null}};
    default:
        // Types with no case above, such as QUrl or QDate, end here.
        throw ServiceError(QStringLiteral("no database value for the type ") + QString::fromLatin1(value.typeName()));
    }
}

QJsonObject encodeFields(const QVariantMap &fields)
{
    QJsonObject out;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        out.insert(it.key(), encodeValue(it.value()));
    return out;
}

QVariant decodeValue(const QJsonObject &value)
{
    // A value object must hold exactly one kind key; zero or several keys decode to null.
    if (value.size() != 1)
        return {};
    const QString kind = value.begin().key();
    const QJsonValue v = value.begin().value();
    if (kind == QLatin1String("stringValue"))
        return v.toString();
    if (kind == QLatin1String("integerValue")) {
        // Integers are taken both as decimal text and as a JSON number; the number comes through a
        // double and so is exact only up to 2^53.
        if (v.isDouble())
            return qint64(v.toDouble());
        bool ok = false;
        const qint64 n = v.toString().toLongLong(&ok);
        // Text that is not a whole number, such as "12.5", decodes to null rather than zero.
        return ok ? QVariant(n) : QVariant();
    }
    if (kind == QLatin1String("doubleValue")) {
        if (v.isDouble())
            return v.toDouble();
        const QString t = v.toString();
        if (t == QLatin1String("NaN"))
            return std::nan("");
        if (t == QLatin1String("Infinity"))
            return std::numeric_limits<double>::infinity();
        if (t == QLatin1String("-Infinity"))
            return -std::numeric_limits<double>::infinity();
        return {};
    }
    if (kind == QLatin1String("booleanValue"))
        return v.isBool() ? QVariant(v.toBool()) : QVariant();
    if (kind == QLatin1String("nullValue"))
        return {};
    if (kind == QLatin1String("timestampValue")) {
        const QDateTime t = parseTimestamp(v.toString());
        return t.isValid() ? QVariant(t) : QVariant();
    }
    if (kind == QLatin1String("bytesValue"))
        return QByteArray::fromBase64(v.toString().toLatin1());
    // References come back as plain document-name text, indistinguishable from a decoded
    // stringValue.
    if (kind == QLatin1String("referenceValue"))
        return v.toString();
    if (kind == QLatin1String("geoPointValue")) {
        const QJsonObject p = v.toObject();
        // A missing coordinate reads as 0.0.
        return QVariantMap{{QStringLiteral("latitude"), p.value(QLatin1String("latitude")).toDouble()},
                           {QStringLiteral("longitude"), p.value(QLatin1String("longitude")).toDouble()}};
    }
    if (kind == QLatin1String("arrayValue")) {
        QVariantList list;
        for (const QJsonValue &item : v.toObject().value(QLatin1String("values")).toArray())
            list.append(decodeValue(item.toObject()));
        return list;
    }
    if (kind == QLatin1String("mapValue"))
        return decodeFields(v.toObject().value(QLatin1String("fields")).toObject());
    return {};
}

QVariantMap decodeFields(const QJsonObject &fields)
{
    QVariantMap out;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        out.insert(it.key(), decodeValue(it.value().toObject()));
    return out;
}

} // namespace lyra::firestore
