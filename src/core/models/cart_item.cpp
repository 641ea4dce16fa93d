/*
 * Builds cart lines from text fields, from a text set or from a catalogue item, and describes a
 * line by its fields 1 and 4.
 */
#include "core/models/cart_item.h"

namespace lyra {

CartItem::CartItem() = default;

CartItem::CartItem(const Fields &fields, int count)
    : m_texts(fields)
    , m_count(count)
{
}

CartItem::CartItem(Texts texts, int count)
    : m_texts(std::move(texts))
    , m_count(count)
{
}

std::shared_ptr<CartItem> CartItem::fromHardware(const Hardware &hardware)
{
    // A new line always starts with count 1, whatever the cart already holds.
    return std::make_shared<CartItem>(hardware.texts(), 1);
}

QString CartItem::toString() const
{
    QString text = QStringLiteral("CartItem Article: ");
    text.append(fieldView(1)).append(QLatin1String(", NameFull: ")).append(fieldView(4));
    return text;
}

} // namespace lyra
