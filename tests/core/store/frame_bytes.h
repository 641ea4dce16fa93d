#pragma once
// Builds box file bytes by hand, independently of the store's own writer, so
// the tests compare the store against the format rather than against itself.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <zlib.h>

#include <cstring>

namespace fixture {

inline QByteArray u32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(value, bytes.data());
    return bytes;
}

inline QByteArray f64(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, 8);
    QByteArray bytes(8, '\0');
    qToLittleEndian<quint64>(bits, bytes.data());
    return bytes;
}

inline QByteArray byte(int value)
{
    return QByteArray(1, char(value));
}

inline QByteArray intValue(double number)
{
    return byte(1) + f64(number);
}

inline QByteArray textValue(const QByteArray &utf8)
{
    return byte(4) + u32(quint32(utf8.size())) + utf8;
}

inline QByteArray textValue(const QString &text)
{
    return textValue(text.toUtf8());
}

inline QByteArray intKey(quint32 key)
{
    return byte(0) + u32(key);
}

inline QByteArray textKey(const QByteArray &utf8)
{
    return byte(1) + byte(utf8.size()) + utf8;
}

// A frame around a key (with its kind byte) and a value (empty: deletion).
inline QByteArray makeFrame(const QByteArray &key, const QByteArray &value = {})
{
    QByteArray body = u32(quint32(4 + key.size() + value.size() + 4)) + key + value;
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size())));
    return body + u32(crc);
}

// A Hardware payload (type byte 32) with the given sixteen texts.
inline QByteArray hardwareValue(const QStringList &texts)
{
    QByteArray bytes = byte(32) + byte(16);
    for (int i = 0; i < 16; ++i)
        bytes += byte(i) + textValue(texts.value(i));
    return bytes;
}

inline QByteArray cartItemValue(const QStringList &texts, int count)
{
    QByteArray bytes = byte(33) + byte(17);
    for (int i = 0; i < 16; ++i)
        bytes += byte(i) + textValue(texts.value(i));
    return bytes + byte(16) + intValue(count);
}

} // namespace fixture
