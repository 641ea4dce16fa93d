#pragma once
// The table of registered record codecs: type id (0 to 223) to codec, and
// record class to codec. Copies are cheap and independent, so a load running
// on a worker thread works on its own snapshot.

#include "core/store/record_codec.h"

#include <array>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

namespace lyra::store {

class CodecTable {
public:
    static constexpr int MaxTypeId = 223;

    bool contains(int typeId) const;
    // Throws StoreError for an id outside 0..223, a taken id, or a record
    // class that already has a codec.
    void add(std::shared_ptr<RecordCodec> codec);

    const RecordCodec *byTypeId(int typeId) const;       // null when none
    const RecordCodec *byType(std::type_index type) const; // null when none
    const RecordCodec *forRecord(const Record &record) const;

private:
    std::array<std::shared_ptr<RecordCodec>, MaxTypeId + 1> m_byId;
    // A handful of codecs: a plain search is quicker than hashing the name
    // of a record class on every write.
    std::vector<std::pair<std::type_index, const RecordCodec *>> m_byType;
};

} // namespace lyra::store
