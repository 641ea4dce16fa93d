#pragma once
// The document database's typed JSON values, both ways:
//   QString <-> stringValue          qint64/int <-> integerValue (a decimal text)
//   double  <-> doubleValue          bool <-> booleanValue
//   null QVariant <-> nullValue      QDateTime <-> timestampValue (RFC 3339, UTC)
//   QVariantList/QStringList <-> arrayValue (empty: {"arrayValue":{}})
//   QVariantMap <-> mapValue         QByteArray <-> bytesValue (base64)
// referenceValue decodes to its text, geoPointValue to {latitude, longitude}.

#include <QJsonObject>
#include <QJsonValue>
#include <QVariant>
#include <QVariantMap>

namespace lyra::firestore {

// Throws ServiceError for a QVariant type with no database counterpart.
QJsonObject encodeValue(const QVariant &value);
QJsonObject encodeFields(const QVariantMap &fields);

// An unknown or malformed value decodes to a null QVariant.
QVariant decodeValue(const QJsonObject &value);
QVariantMap decodeFields(const QJsonObject &fields);

// RFC 3339 text with microseconds, as the service writes its times.
QString timestampText(const QDateTime &time);
// Accepts 0 to 9 fractional digits and a "Z" or numeric offset; invalid on failure.
QDateTime parseTimestamp(const QString &text);

} // namespace lyra::firestore
