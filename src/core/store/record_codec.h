#pragma once
// A record codec turns one record class into bytes and back, under a type id
// (0 to 223). In a frame its value carries the type byte typeId() + 32.

#include "core/store/value.h"

#include <cstddef>
#include <typeindex>

namespace lyra::store {

class BinaryReader;
class BinaryWriter;

class RecordCodec {
public:
    virtual ~RecordCodec() = default;

    virtual int typeId() const = 0;
    // The record class this codec serves (typeid of the most derived class).
    virtual std::type_index recordType() const = 0;
    // Writes the record payload (without the type byte).
    virtual void write(BinaryWriter &writer, const Record &record) const = 0;
    // How many bytes write() would give, or -1 when the codec cannot tell
    // beforehand. Lets a large write be encoded in parallel into one buffer.
    virtual qsizetype encodedSize(const Record &record) const
    {
        Q_UNUSED(record);
        return -1;
    }
    // Reads a record payload; the reader stands just after the type byte.
    // Throws StoreError when the bytes do not form a record.
    virtual RecordPtr read(BinaryReader &reader) const = 0;

    // Two codecs are equal when they are of the same class.
    bool operator==(const RecordCodec &other) const { return typeid(*this) == typeid(other); }
    std::size_t hash() const { return std::hash<int>()(typeId()); }
};

} // namespace lyra::store
