#pragma once
// The cart operations: open the cart box, add a catalogue item once per full
// name, totals with VAT, the invoice rows, and saving a changed quantity.

#include "core/models/cart_item.h"
#include "core/models/hardware.h"
#include "core/store/box.h"
#include "core/store/box_store.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace lyra {

// Stateless: every operation reads the box "cart" of the store it was given.
// The tasks it returns hold no pointer to the CartModel itself, so a screen
// may drop its model while an add it started is still running.
class CartModel {
public:
    // The price used where a price text does not read as a number.
    static constexpr double kUnreadablePrice = 999999999.0;

    explicit CartModel(store::BoxStore &store = store::BoxStore::instance());

    // Registers CartItemAdapter under type id 1 when nothing is registered
    // there, then opens (or returns the open) box "cart".
    QCoro::Task<store::Box *> openCart() const;

    // Adds a line with the item's sixteen texts and count 1, unless a line
    // with its full name is in the cart or being added by an overlapping call.
    // Writes "Add to cart: (...)" with the lines' text forms in every case.
    // Returns once the line is in memory; the file write finishes on its own.
    QCoro::Task<> addToCart(Hardware item) const;

    // Whether a line's nameFull equals the name exactly.
    QCoro::Task<bool> hasDuplicate(QString name) const;

    // Sum over the lines of priceWithVat x count (unreadable prices count as
    // 999999999), unrounded.
    QCoro::Task<double> sum() const;
    // Sum over the lines of (priceWithVat - price) x count, likewise.
    QCoro::Task<double> nds() const;

    // One row of six texts per line, in key order: position from 1, nameFull,
    // "<count> шт", amount text of the unit price (1 where unreadable),
    // amount text of the line total, delivery text. Fails with
    // std::out_of_range where an amount has no amount text (NaN, infinity,
    // 1e21 and more).
    QCoro::Task<QList<QStringList>> cartList() const;

    // Sets a line's count and saves the line, so the quantity survives a
    // restart. The count is visible in memory at once; when the write fails
    // the old count is restored and the task fails. Throws std::out_of_range
    // for a position outside the cart, StoreError for a line not in the cart.
    QCoro::Task<> setCount(qsizetype position, int count) const;
    QCoro::Task<> setCount(std::shared_ptr<CartItem> line, int count) const;

private:
    static QCoro::Task<store::Box *> openCartIn(store::BoxStore *store);
    static QCoro::Task<> addToCartIn(store::BoxStore *store, Hardware item);
    static QCoro::Task<bool> hasDuplicateIn(store::BoxStore *store, QString name);
    static QCoro::Task<double> sumIn(store::BoxStore *store);
    static QCoro::Task<double> ndsIn(store::BoxStore *store);
    static QCoro::Task<QList<QStringList>> cartListIn(store::BoxStore *store);
    static QCoro::Task<> setCountIn(store::BoxStore *store, qsizetype position,
                                    std::shared_ptr<CartItem> line, int count);

    store::BoxStore *m_store;
};

} // namespace lyra
