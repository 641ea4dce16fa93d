#pragma once
// One line of the supplier's price list: one catalogue item, sixteen texts
// exactly as the price list gives them. Never changed after it is made.

#include "core/store/packed_texts.h"
#include "core/store/value.h"

#include <QString>

#include <array>

namespace lyra {

class Hardware final : public store::Record {
public:
    static constexpr int FieldCount = 16;
    using Fields = std::array<QString, FieldCount>;
    using Texts = store::PackedTexts<FieldCount>;

    Hardware();
    Hardware(const QString &date, const QString &article, const QString &workingName,
             const QString &modification, const QString &nameFull, const QString &price,
             const QString &priceWithVat, const QString &seriality, const QString &productGroup,
             const QString &deliveryTerm, const QString &coarseness, const QString &hyperCoarseness,
             const QString &multiplicity, const QString &tnvedCode, const QString &itemStatus,
             const QString &warrantyMonths);
    explicit Hardware(const Fields &fields);
    explicit Hardware(Texts texts);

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

    // Field by index 0..15 (the price-list column).
    QString field(int index) const { return m_texts.text(index); }
    // Without a copy, for scans over the whole catalogue.
    QStringView fieldView(int index) const { return m_texts.view(index); }
    Fields fields() const { return m_texts.texts(); }
    const Texts &texts() const { return m_texts; }

    // "Date: <date>, NameFull: <nameFull>"
    QString toString() const override;

private:
    Texts m_texts;
};

} // namespace lyra
