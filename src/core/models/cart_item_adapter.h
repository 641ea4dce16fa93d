#pragma once
// Record codec for CartItem, type id 1 (type byte 33): a field count of 17,
// the sixteen texts under indexes 0..15, then index 16 with `count` as an
// integer value.

#include "core/models/item_record_adapter.h"

namespace lyra {

class CartItemAdapter final : public ItemRecordAdapter {
public:
    static constexpr int TypeId = 1;

    int typeId() const override { return TypeId; }
    std::type_index recordType() const override;
    void write(store::BinaryWriter &writer, const store::Record &record) const override;
    store::RecordPtr read(store::BinaryReader &reader) const override;
};

} // namespace lyra
