#pragma once
// The cart screen's totals: delivery line, delivery charge, coupon and the
// total to pay, from the cart sum and the user's choices.

#include <QString>

namespace lyra {

struct CartTotals {
    QString deliveryText;          // handed on to the invoice
    bool freeDelivery = false;     // no delivery charge is due
    bool showFreeDeliveryHint = true;
    QString totalText;             // amount text of the total
};

inline constexpr double kFreeDeliveryThreshold = 50000.0;
inline constexpr double kDeliveryCharge = 1000.0;
inline constexpr int kLargestCount = 99;
inline constexpr int kSmallestCount = 1;

QString pickupText();
QString deliveryPrefix();

// Totals for a cart sum (including VAT), the delivery choice, the typed
// address and the coupon percent. The arithmetic runs in the documented
// order so that the texts match the invoice to the kopeck: sum * percent,
// / 100, subtracted from sum, then the charge added.
CartTotals computeCartTotals(double sum, bool pickup, const QString &address, int couponPercent);

// Percent of a coupon chip label: "1%" -> 1 ... "3%" -> 3, anything else 0.
int couponPercentOf(const QString &label);

} // namespace lyra
