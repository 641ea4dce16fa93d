#include "screens/cart_totals.h"

#include "core/utilities/amount.h"

namespace lyra {

QString pickupText()
{
    return QStringLiteral("Самовывоз г.Москва 1я ул.Складская д.4");
}

QString deliveryPrefix()
{
    return QStringLiteral("До ближайшего пункта выдачи по адресу — ");
}

CartTotals computeCartTotals(double sum, bool pickup, const QString &address, int couponPercent)
{
    CartTotals t;
    t.deliveryText = pickup ? pickupText() : deliveryPrefix() + address;
    // The threshold applies to the sum before the coupon.
    t.freeDelivery = sum >= kFreeDeliveryThreshold || pickup;
    double discount = sum * couponPercent;
    discount = discount / 100;
    double total = sum - discount;
    total = total + (t.freeDelivery ? 0.0 : kDeliveryCharge);
    // The hint looks at the final total, not at the sum the charge depends on.
    t.showFreeDeliveryHint = total < kFreeDeliveryThreshold;
    t.totalText = amountText(total);
    return t;
}

int couponPercentOf(const QString &label)
{
    if (label == QLatin1String("1%"))
        return 1;
    if (label == QLatin1String("2%"))
        return 2;
    if (label == QLatin1String("3%"))
        return 3;
    return 0;
}

} // namespace lyra
