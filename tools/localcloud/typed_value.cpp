/*
 * Validates typed JSON values of the form {kind: payload} and rewrites them into one stored form,
 * then reads and edits fields inside such maps by path. normalize checks a single value and
 * recurses through arrays and maps. normalizeFields applies it to each entry of a fields object.
 * Both report the first failure through error and return nullopt. The as* helpers unwrap one kind,
 * and splitFieldPath turns dotted or backquoted paths into names. valueAt and setValueAt walk
 * those names through nested mapValue fields.
 */
#include "typed_value.h"

#include <QDateTime>
#include <QRegularExpression>

namespace lyra::localcloud::typed {

namespace {
// Checks only the shape: date, time, up to nine fractional digits and a Z or ±hh:mm offset. A
// month of 13 or an hour of 25 still matches.
bool validTimestamp(const QString &text)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{1,9})?(Z|[+-]\d{2}:\d{2})$)"));
    return re.match(text).hasMatch();
}
} // namespace

std::optional<QJsonValue> normalize(const QJsonValue &value, QString *error)
{
    // Exactly one key is required, so {} and an object naming both stringValue and booleanValue
    // both fail here.
    if (!value.isObject() || value.toObject().size() != 1) {
        *error = QStringLiteral("Invalid value: a value must name exactly one type.");
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    const QString kind = object.constBegin().key();
    const QJsonValue inner = object.constBegin().value();
    auto fail = [&](const QString &why) -> std::optional<QJsonValue> {
        *error = QStringLiteral("Invalid value at '%1': %2").arg(kind, why);
        return std::nullopt;
    };
    if (kind == "nullValue") {
        // Both JSON null and the string "NULL_VALUE" are accepted, and both are stored as JSON
        // null.
        if (!inner.isNull() && inner.toString() != "NULL_VALUE")
            return fail("expected null");
        return QJsonObject{{"nullValue", QJsonValue::Null}};
    }
    if (kind == "booleanValue") {
        if (!inner.isBool())
            return fail("expected a boolean");
        return object;
    }
    if (kind == "integerValue") {
        bool ok = false;
        qint64 number = 0;
        // Integers may arrive as strings or JSON numbers and are always stored as decimal strings:
        // 42 and "42" both become {"integerValue":"42"}.
        if (inner.isString())
            number = inner.toString().toLongLong(&ok);
        else if (inner.isDouble()) {
            // A double passes only if converting to qint64 and back gives the same value, so 3.0
            // passes and 3.5 fails.
            const double d = inner.toDouble();
            ok = d == static_cast<double>(static_cast<qint64>(d));
            number = static_cast<qint64>(d);
        }
        if (!ok)
            return fail("expected a 64-bit integer");
        return QJsonObject{{"integerValue", QString::number(number)}};
    }
    if (kind == "doubleValue") {
        if (inner.isDouble())
            return object;
        const QString text = inner.toString();
        // The three special values arrive as strings and stay strings. Any other string, even a
        // numeric one like "1.5", fails.
        if (text == "NaN" || text == "Infinity" || text == "-Infinity")
            return object;
        return fail("expected a number");
    }
    if (kind == "stringValue" || kind == "referenceValue" || kind == "bytesValue") {
        if (!inner.isString())
            return fail("expected a string");
        return object;
    }
    if (kind == "timestampValue") {
        if (!inner.isString() || !validTimestamp(inner.toString()))
            return fail("expected an RFC 3339 timestamp");
        return object;
    }
    if (kind == "geoPointValue") {
        const QJsonObject point = inner.toObject();
        // latitude and longitude may each be missing, but a present one must be a number. No range
        // is checked.
        if (!inner.isObject() || (point.contains("latitude") && !point.value("latitude").isDouble())
            || (point.contains("longitude") && !point.value("longitude").isDouble()))
            return fail("expected a point");
        return object;
    }
    if (kind == "arrayValue") {
        if (!inner.isObject())
            return fail("expected an object");
        const QJsonValue values = inner.toObject().value("values");
        // A missing values member is allowed and means an empty array.
        if (!values.isUndefined() && !values.isArray())
            return fail("expected a list of values");
        QJsonArray normalized;
        for (const QJsonValue &element : values.toArray()) {
            // An element holding an arrayValue key is refused before it is normalized, so arrays
            // can only nest through a map.
            if (element.toObject().contains("arrayValue"))
                return fail("an array cannot directly contain another array");
            auto v = normalize(element, error);
            if (!v)
                return std::nullopt;
            normalized.append(*v);
        }
        // An empty list is stored with no values member, so an empty list and a missing one end up
        // identical.
        if (normalized.isEmpty())
            return QJsonObject{{"arrayValue", QJsonObject{}}};
        return QJsonObject{{"arrayValue", QJsonObject{{"values", normalized}}}};
    }
    if (kind == "mapValue") {
        if (!inner.isObject())
            return fail("expected an object");
        const QJsonValue fields = inner.toObject().value("fields");
        // A missing fields member and an empty one both store as a mapValue with no fields member.
        if (fields.isUndefined())
            return QJsonObject{{"mapValue", QJsonObject{}}};
        auto normalized = normalizeFields(fields, error);
        if (!normalized)
            return std::nullopt;
        if (normalized->isEmpty())
            return QJsonObject{{"mapValue", QJsonObject{}}};
        return QJsonObject{{"mapValue", QJsonObject{{"fields", *normalized}}}};
    }
    *error = QStringLiteral("Invalid value: unknown type '%1'.").arg(kind);
    return std::nullopt;
}

std::optional<QJsonObject> normalizeFields(const QJsonValue &fields, QString *error)
{
    // Missing or null fields give an empty map rather than an error.
    if (fields.isUndefined() || fields.isNull())
        return QJsonObject{};
    if (!fields.isObject()) {
        *error = QStringLiteral("Invalid value at 'fields': expected a map of values.");
        return std::nullopt;
    }
    QJsonObject result;
    const QJsonObject object = fields.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // Only empty names are refused. Other names are kept as given, dots included.
        if (it.key().isEmpty()) {
            *error = QStringLiteral("Invalid value at 'fields': a field name cannot be empty.");
            return std::nullopt;
        }
        auto v = normalize(it.value(), error);
        if (!v)
            return std::nullopt;
        result.insert(it.key(), *v);
    }
    return result;
}

std::optional<QString> asString(const QJsonValue &value)
{
    // Reads the payload of one kind only. A value of another kind, or a non-object, gives nullopt.
    const QJsonValue inner = value.toObject().value("stringValue");
    if (!inner.isString())
        return std::nullopt;
    return inner.toString();
}

std::optional<QJsonArray> asArray(const QJsonValue &value)
{
    const QJsonValue inner = value.toObject().value("arrayValue");
    if (!inner.isObject())
        return std::nullopt;
    // A missing values member reads as an empty array, which matches how normalize stores empty
    // arrays.
    return inner.toObject().value("values").toArray();
}

std::optional<QJsonObject> asMap(const QJsonValue &value)
{
    const QJsonValue inner = value.toObject().value("mapValue");
    if (!inner.isObject())
        return std::nullopt;
    // Likewise, a mapValue without fields reads as an empty map.
    return inner.toObject().value("fields").toObject();
}

// Splits at unquoted dots. A backquote opens a quoted name in which dots are literal and a
// backslash takes the next character as is, so "a.`b.c`" gives ["a", "b.c"].
QStringList splitFieldPath(const QString &path)
{
    QStringList names;
    QString current;
    bool quoted = false;
    bool wasQuoted = false;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path[i];
        if (quoted) {
            if (c == '\\' && i + 1 < path.size()) {
                current += path[++i];
            } else if (c == '`') {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == '`') {
            // A backquote may only open a name, so "a`b`" returns an empty list.
            if (!current.isEmpty())
                return {};
            quoted = true;
            wasQuoted = true;
        } else if (c == '.') {
            // An empty segment, as in "a..b" or ".a", invalidates the whole path.
            if (current.isEmpty())
                return {};
            names.append(current);
            current.clear();
            wasQuoted = false;
        } else {
            current += c;
        }
    }
    // An unclosed quote or a trailing dot fails. wasQuoted lets an empty quoted last name pass, so
    // "a.``" gives ["a", ""].
    if (quoted || (current.isEmpty() && !wasQuoted))
        return {};
    names.append(current);
    return names;
}

std::optional<QJsonValue> valueAt(const QJsonObject &fields, const QStringList &path)
{
    // Every name but the last must lead into a mapValue. A missing name or any other kind on the
    // way gives nullopt.
    if (path.isEmpty() || !fields.contains(path.first()))
        return std::nullopt;
    const QJsonValue value = fields.value(path.first());
    if (path.size() == 1)
        return value;
    const auto map = asMap(value);
    if (!map)
        return std::nullopt;
    return valueAt(*map, path.mid(1));
}

// A value inserts or replaces at the path, and nullopt removes it. Parents are rebuilt on the way
// back up.
void setValueAt(QJsonObject &fields, const QStringList &path, const std::optional<QJsonValue> &value)
{
    if (path.isEmpty())
        return;
    if (path.size() == 1) {
        if (value)
            fields.insert(path.first(), *value);
        else
            fields.remove(path.first());
        return;
    }
    // A missing or non-map parent yields an empty inner map, so setting a.b over a string a
    // replaces a with a map.
    QJsonObject inner = asMap(fields.value(path.first())).value_or(QJsonObject{});
    // Removing under a name that does not exist changes nothing instead of creating an empty map.
    if (!value && !fields.contains(path.first()))
        return;
    setValueAt(inner, path.mid(1), value);
    // The parent is written back in stored form, so a map emptied by a removal becomes a mapValue
    // without fields, as normalize would store it.
    fields.insert(path.first(), inner.isEmpty() ? QJsonObject{{"mapValue", QJsonObject{}}}
                                                : QJsonObject{{"mapValue", QJsonObject{{"fields", inner}}}});
}

} // namespace lyra::localcloud::typed
