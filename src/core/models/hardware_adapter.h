#pragma once
// Record codec for Hardware, type id 0 (type byte 32): a field count of 16,
// then for each index 0..15 the index byte and the field as a text value.

#include "core/models/item_record_adapter.h"

namespace lyra {

class HardwareAdapter final : public ItemRecordAdapter {
public:
    static constexpr int TypeId = 0;

    int typeId() const override { return TypeId; }
    std::type_index recordType() const override;
    void write(store::BinaryWriter &writer, const store::Record &record) const override;
    qsizetype encodedSize(const store::Record &record) const override;
    store::RecordPtr read(store::BinaryReader &reader) const override;
};

} // namespace lyra
