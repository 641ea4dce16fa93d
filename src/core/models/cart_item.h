#pragma once
// One line of the cart: a copy of a catalogue item's sixteen texts and a
// quantity. Only the quantity changes after a line is made.

#include "core/models/hardware.h"
#include "core/store/value.h"

#include <memory>

namespace lyra {

class CartItem final : public store::Record {
public:
    static constexpr int FieldCount = Hardware::FieldCount; // texts; `count` is field 16
    static constexpr int CountField = 16;
    using Fields = Hardware::Fields;
    using Texts = Hardware::Texts;

    CartItem();
    CartItem(const Fields &fields, int count);
    CartItem(Texts texts, int count);

    // Fields 0 to 15 copied, count 1.
    static std::shared_ptr<CartItem> fromHardware(const Hardware &hardware);

    QString date() const { return field(0); }
    QString article() const { return field(1); }
    QString workingName() const { return field(2); }
    QString modification() const { return field(3); }
    QString nameFull() const { return field(4); }
    QString price() const { return field(5); }
    QString priceWithVat() const { return field(6); }
    QString seriality() const { return field(7); }
    QString productGroup() const { return field(8); }
    QString deliveryTerm() const { return field(9); }
    QString coarseness() const { return field(10); }
    QString hyperCoarseness() const { return field(11); }
    QString multiplicity() const { return field(12); }
    QString tnvedCode() const { return field(13); }
    QString itemStatus() const { return field(14); }
    QString warrantyMonths() const { return field(15); }

    int count() const { return m_count; }
    void setCount(int count) { m_count = count; }

    QString field(int index) const { return m_texts.text(index); }
    QStringView fieldView(int index) const { return m_texts.view(index); }
    Fields fields() const { return m_texts.texts(); }
    const Texts &texts() const { return m_texts; }

    // "CartItem Article: <article>, NameFull: <nameFull>"
    QString toString() const override;

private:
    Texts m_texts;
    int m_count = 1;
};

} // namespace lyra
