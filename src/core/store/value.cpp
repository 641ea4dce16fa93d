/*
 * Renders a key for messages: integers as digits, texts inside double quotes.
 */
#include "core/store/value.h"

namespace lyra::store {

QString keyText(const Key &key)
{
    if (const quint32 *number = std::get_if<quint32>(&key))
        return QString::number(*number);
    return QLatin1Char('"') + std::get<QString>(key) + QLatin1Char('"');
}

} // namespace lyra::store
