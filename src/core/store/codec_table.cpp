/*
 * Keeps each codec twice: in an array indexed by type id, which owns the codecs, and in a list
 * pairing record class with a raw pointer, used on writes. add() makes every check before it
 * touches either, so a rejected codec leaves the table unchanged.
 */
#include "core/store/codec_table.h"

namespace lyra::store {

bool CodecTable::contains(int typeId) const
{
    return typeId >= 0 && typeId <= MaxTypeId && m_byId[typeId] != nullptr;
}

void CodecTable::add(std::shared_ptr<RecordCodec> codec)
{
    if (!codec)
        throw StoreError("No codec given.");
    const int id = codec->typeId();
    if (id < 0 || id > MaxTypeId)
        throw StoreError(QStringLiteral("Type id %1 is outside 0 to %2.").arg(id).arg(MaxTypeId).toStdString());
    if (m_byId[id])
        throw StoreError(QStringLiteral("Type id %1 is taken.").arg(id).toStdString());
    if (byType(codec->recordType()))
        throw StoreError(QStringLiteral("The record class of type id %1 already has a codec.").arg(id).toStdString());
    // The raw pointer stays valid because m_byId keeps the shared owner. It is taken before the
    // move below empties codec.
    m_byType.emplace_back(codec->recordType(), codec.get());
    m_byId[id] = std::move(codec);
}

const RecordCodec *CodecTable::byTypeId(int typeId) const
{
    return contains(typeId) ? m_byId[typeId].get() : nullptr;
}

const RecordCodec *CodecTable::byType(std::type_index type) const
{
    for (const auto &[recordType, codec] : m_byType) {
        if (recordType == type)
            return codec;
    }
    return nullptr;
}

const RecordCodec *CodecTable::forRecord(const Record &record) const
{
    return byType(typeid(record));
}

} // namespace lyra::store
