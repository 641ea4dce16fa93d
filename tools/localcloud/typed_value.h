#pragma once
// The document database's typed values ({"stringValue":"x"}, ...): checking
// what a client sent, putting it in the stored form, and reading it in rules.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace lyra::localcloud::typed {

// Checks one value and returns its stored form (integers as strings, empty
// arrays and maps without members); an error text when it is not a value.
std::optional<QJsonValue> normalize(const QJsonValue &value, QString *error);
// Checks a "fields" map the same way.
std::optional<QJsonObject> normalizeFields(const QJsonValue &fields, QString *error);

std::optional<QString> asString(const QJsonValue &value);
std::optional<QJsonArray> asArray(const QJsonValue &value);   // the "values" of an arrayValue
std::optional<QJsonObject> asMap(const QJsonValue &value);    // the "fields" of a mapValue

// A field path ("a.b", "`x.y`") split into its names; empty on a bad path.
QStringList splitFieldPath(const QString &path);
std::optional<QJsonValue> valueAt(const QJsonObject &fields, const QStringList &path);
void setValueAt(QJsonObject &fields, const QStringList &path, const std::optional<QJsonValue> &value);

} // namespace lyra::localcloud::typed
