/*
 * Keeps the cart as a store box named "cart" of CartItem lines and answers the cart screen's
 * questions about it. Each public method forwards to a static variant that takes the store, and
 * each of those first awaits openCartIn. Adds go through a per-box guard of full names, so
 * overlapping adds of one item make a single line. Sums, VAT and row texts come from the price
 * texts and counts of the lines in memory. setCount changes a line in place, writes it back and
 * restores the old count if the write fails.
 */
#include "core/models/cart_model.h"

#include "core/models/cart_item_adapter.h"
#include "core/utilities/amount.h"
#include "core/utilities/debug_log.h"

#include <QHash>
#include <QSet>

#include <stdexcept>
#include <type_traits>
#include <variant>

namespace lyra {

namespace {

const QString kCartBoxName = QStringLiteral("cart");
const QString kOnRequest = QStringLiteral("По запросу");

// Full names whose add has passed the guard but not yet put its line into
// memory, per cart box. The duplicate test and the add of one call are
// separated by waits, so without this two overlapping adds of one item would
// both find no line and both add one. Every model of a box shares it.
QHash<const store::Box *, QSet<QString>> &addsInProgress()
{
    static QHash<const store::Box *, QSet<QString>> names;
    return names;
}

// Its constructor enters the name and its destructor takes it out again, dropping the box's set
// once it is empty so the map keeps no entry for an idle box. Held in a coroutine frame, the name
// leaves when the add's block ends, whether that is by return or by throw.
class AddInProgress {
public:
    AddInProgress(const store::Box *box, QString name)
        : m_box(box), m_name(std::move(name))
    {
        addsInProgress()[m_box].insert(m_name);
    }
    ~AddInProgress()
    {
        auto it = addsInProgress().find(m_box);
        if (it == addsInProgress().end())
            return;
        it->remove(m_name);
        if (it->isEmpty())
            addsInProgress().erase(it);
    }
    AddInProgress(const AddInProgress &) = delete;
    AddInProgress &operator=(const AddInProgress &) = delete;

    static bool contains(const store::Box *box, const QString &name)
    {
        const auto it = addsInProgress().constFind(box);
        return it != addsInProgress().constEnd() && it->contains(name);
    }

private:
    const store::Box *m_box;
    QString m_name;
};

// Both a null value and an empty record pointer print as "null"; a record prints through its own
// toString().
QString valueText(const store::Value &value)
{
    return std::visit(
        [](const auto &v) -> QString {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>)
                return QStringLiteral("null");
            else if constexpr (std::is_same_v<V, qint64>)
                return QString::number(v);
            else if constexpr (std::is_same_v<V, QString>)
                return v;
            else
                return v ? v->toString() : QStringLiteral("null");
        },
        value);
}

// The text form of a list of values: "(a, b, c)".
QString valuesText(const store::Box &box)
{
    QStringList parts;
    for (const store::Value &value : box.values())
        parts.append(valueText(value));
    // Example: the values 3, "x" and an empty record give "(3, x, null)".
    return QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Nobody waits for the file write of an add; this keeps its failure from
// vanishing silently (the store has already undone the line in memory).
QCoro::Task<> finishAdd(QCoro::Task<quint32> add, QString name)
{
    // Any failure derived from std::exception ends as a log line, so nothing is thrown to the
    // add's caller.
    try {
        co_await std::move(add);
    } catch (const std::exception &e) {
        qCWarning(lcStore) << "cart line" << name << "was not saved:" << e.what();
    }
}

double priceOr(const QString &text, double fallback)
{
    // The fallback is used whenever priceValue finds no number in the text.
    return priceValue(text).value_or(fallback);
}

} // namespace

CartModel::CartModel(store::BoxStore &store)
    : m_store(&store)
{
}

QCoro::Task<store::Box *> CartModel::openCart() const
{
    return openCartIn(m_store);
}

QCoro::Task<> CartModel::addToCart(Hardware item) const
{
    return addToCartIn(m_store, std::move(item));
}

QCoro::Task<bool> CartModel::hasDuplicate(QString name) const
{
    return hasDuplicateIn(m_store, std::move(name));
}

QCoro::Task<double> CartModel::sum() const
{
    return sumIn(m_store);
}

QCoro::Task<double> CartModel::nds() const
{
    return ndsIn(m_store);
}

QCoro::Task<QList<QStringList>> CartModel::cartList() const
{
    return cartListIn(m_store);
}

QCoro::Task<> CartModel::setCount(qsizetype position, int count) const
{
    return setCountIn(m_store, position, nullptr, count);
}

QCoro::Task<> CartModel::setCount(std::shared_ptr<CartItem> line, int count) const
{
    return setCountIn(m_store, -1, std::move(line), count);
}

QCoro::Task<store::Box *> CartModel::openCartIn(store::BoxStore *store)
{
    // The codec is registered only while the store has none under this type id, so later opens
    // reuse the first adapter.
    if (!store->isCodecRegistered(CartItemAdapter::TypeId))
        store->registerCodec(std::make_shared<CartItemAdapter>());
    co_return co_await store->openBox<CartItem>(kCartBoxName);
}

QCoro::Task<> CartModel::addToCartIn(store::BoxStore *store, Hardware item)
{
    store::Box *box = co_await openCartIn(store);
    const QString name = item.nameFull();
    // An overlapping add of the same name counts as a line already there.
    if (!AddInProgress::contains(box, name)) {
        // The guard spans the wait in the duplicate check below, which is where an overlapping add
        // of the same name could slip in.
        AddInProgress guard(box, name);
        const bool duplicate = co_await hasDuplicateIn(store, name);
        if (!duplicate) {
            store::Value line = store::RecordPtr(CartItem::fromHardware(item));
            // The in-memory add happens inside this call; only the write is pending.
            finishAdd(box->add(std::move(line)), name);
        }
    }
    // The log runs even when no line was added.
    debugLine(QStringLiteral("Add to cart: ") + valuesText(*box));
}

QCoro::Task<bool> CartModel::hasDuplicateIn(store::BoxStore *store, QString name)
{
    store::Box *box = co_await openCartIn(store);
    for (const std::shared_ptr<CartItem> &line : box->records<CartItem>()) {
        // Lines match by full name (field 4) only; null entries are skipped.
        if (line && line->fieldView(4) == name)
            co_return true;
    }
    co_return false;
}

QCoro::Task<double> CartModel::sumIn(store::BoxStore *store)
{
    store::Box *box = co_await openCartIn(store);
    double total = 0.0;
    for (const std::shared_ptr<CartItem> &line : box->records<CartItem>()) {
        // Example: a price with VAT that parses as 120 and a count of 3 add 360; an unreadable
        // price counts as kUnreadablePrice.
        if (line)
            total += priceOr(line->priceWithVat(), kUnreadablePrice) * double(line->count());
    }
    co_return total;
}

QCoro::Task<double> CartModel::ndsIn(store::BoxStore *store)
{
    store::Box *box = co_await openCartIn(store);
    double total = 0.0;
    for (const std::shared_ptr<CartItem> &line : box->records<CartItem>()) {
        if (!line)
            continue;
        const double withVat = priceOr(line->priceWithVat(), kUnreadablePrice);
        const double withoutVat = priceOr(line->price(), kUnreadablePrice);
        // The VAT of a line is the per-unit difference times the count; 120 and 100 with count 2
        // add 40.
        total += (withVat - withoutVat) * double(line->count());
    }
    co_return total;
}

QCoro::Task<QList<QStringList>> CartModel::cartListIn(store::BoxStore *store)
{
    store::Box *box = co_await openCartIn(store);
    QList<QStringList> rows;
    const QList<std::shared_ptr<CartItem>> lines = box->records<CartItem>();
    // i counts null entries too, so a skipped entry leaves a gap in the row numbers.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::shared_ptr<CartItem> &line = lines.at(i);
        if (!line)
            continue;
        // An unreadable price shows as 1.0 per unit here, unlike in the sums.
        const double unit = priceOr(line->priceWithVat(), 1.0);
        const double total = unit * double(line->count());
        const QString term = line->deliveryTerm();
        rows.append(QStringList{
            QString::number(i + 1),
            line->nameFull(),
            QString::number(line->count()) + QStringLiteral(" шт"),
            amountText(unit),
            amountText(total),
            term == kOnRequest ? term : term + QStringLiteral(" р.д."),
        });
    }
    co_return rows;
}

QCoro::Task<> CartModel::setCountIn(store::BoxStore *store, qsizetype position,
                                    std::shared_ptr<CartItem> line, int count)
{
    store::Box *box = co_await openCartIn(store);
    const QList<std::shared_ptr<CartItem>> lines = box->records<CartItem>();
    // A line given by pointer is matched by identity, not by content, so a line that was removed
    // or replaced since it was read throws.
    if (line) {
        position = -1;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines.at(i) == line) {
                position = i;
                break;
            }
        }
        if (position < 0)
            throw store::StoreError("setCount: the line is not in the cart");
    } else {
        // Example: with two lines, positions 0 and 1 pass and position 2 throws out_of_range.
        if (position < 0 || position >= lines.size())
            throw std::out_of_range("setCount: no cart line at position " + std::to_string(position));
        line = lines.at(position);
        if (!line)
            throw store::StoreError("setCount: the value is not a cart line");
    }

    const int previous = line->count();
    // The count changes in memory before the write, so readers see the new count while the write
    // runs.
    line->setCount(count);
    try {
        co_await box->put(box->keyAt(position), store::RecordPtr(line));
    } catch (...) {
        // The store keeps the same object after undoing; put its old count back
        // unless a later change has replaced ours.
        if (line->count() == count)
            line->setCount(previous);
        throw;
    }
}

} // namespace lyra
