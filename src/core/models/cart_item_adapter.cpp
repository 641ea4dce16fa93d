/*
 * Writes and reads CartItem records in the store's binary form. write puts the texts under a field
 * count one larger than the text count, then index byte 16 and the count as a 64-bit integer. read
 * lets ItemRecordAdapter read the texts and whatever value follows under index 16.
 */
#include "core/models/cart_item_adapter.h"

#include "core/models/cart_item.h"

#include <limits>

namespace lyra {

std::type_index CartItemAdapter::recordType() const
{
    return typeid(CartItem);
}

void CartItemAdapter::write(store::BinaryWriter &writer, const store::Record &record) const
{
    const auto *item = dynamic_cast<const CartItem *>(&record);
    if (!item)
        throw store::StoreError("CartItemAdapter can only write CartItem records.");
    // The count of 17 announces the extra count field that follows the sixteen texts.
    writeTexts(writer, item->texts(), CartItem::FieldCount + 1);
    writer.writeByte(CartItem::CountField);
    writer.writeValue(qint64(item->count()));
}

store::RecordPtr CartItemAdapter::read(store::BinaryReader &reader) const
{
    Read fields = ItemRecordAdapter::read(reader, CartItem::CountField, "CartItem");
    // A missing extra value and one of another type are told apart, so that each gets its own
    // error.
    const qint64 *count = fields.extra ? std::get_if<qint64>(&*fields.extra) : nullptr;
    if (!fields.extra)
        throw store::StoreError("Type error: field 16 (count) of CartItem is missing.");
    if (!count)
        throw store::StoreError("Type error: field 16 (count) of CartItem is not an integer.");
    // Example: a stored count of 3000000000 exceeds 2147483647, so it throws instead of wrapping.
    if (*count < std::numeric_limits<int>::min() || *count > std::numeric_limits<int>::max())
        throw store::StoreError("Type error: field 16 (count) of CartItem is out of range.");
    return std::make_shared<CartItem>(std::move(fields.texts), int(*count));
}

} // namespace lyra
