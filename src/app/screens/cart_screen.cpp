/*
 * Backs the cart screen: it watches the cart box through its change listener, keeps the lines
 * model in step, and recomputes the delivery and total texts when the box, delivery choice,
 * address or coupon change. Services come from a constructor argument or, for QML-made instances,
 * from OrderServices::current(), and are used once initialise() runs, right away or at
 * componentComplete. Totals run as unawaited coroutines carrying rising tickets, so an older
 * result never overwrites a newer one. Count changes and removals go through the services without
 * waiting, and cartChanged is called before they finish.
 */
#include "screens/cart_screen.h"

#include "core/models/cart_item.h"
#include "core/store/box.h"
#include "core/store/change_listener.h"
#include "core/utilities/debug_log.h"
#include "screens/cart_totals.h"

namespace lyra {

namespace {

// Saves a changed line so the quantity survives a restart; the count is
// already changed in memory when this starts.
QCoro::Task<> saveCount(std::function<QCoro::Task<>(std::shared_ptr<CartItem>, int)> setCount,
                        std::shared_ptr<CartItem> line, int count)
{
    try {
        // A failed save is only logged; the screen keeps what it already shows.
        co_await setCount(std::move(line), count);
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "saving a cart quantity failed:" << e.what();
    }
}

QCoro::Task<> removeLine(QPointer<store::Box> box, qsizetype position)
{
    try {
        // Nothing is removed if the box was destroyed.
        if (box)
            co_await box->removeAt(position);
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "removing a cart line failed:" << e.what();
    }
}

} // namespace

CartScreenState::CartScreenState(QObject *parent) : QObject(parent)
{
    // Created from QML: the program's services, taken once the view is built.
    m_services = OrderServices::current();
}

CartScreenState::CartScreenState(const OrderServices &services, QObject *parent)
    : QObject(parent), m_services(services)
{
    initialise();
}

void CartScreenState::componentComplete()
{
    initialise();
}

void CartScreenState::initialise()
{
    // Guards against a second run, e.g. when an instance made in C++ also receives
    // componentComplete.
    if (m_initialised)
        return;
    m_initialised = true;
    // With no cartBox service, m_box stays null and the lines model gets no box.
    m_box = m_services.cartBox ? m_services.cartBox() : nullptr;
    if (m_box)
        connect(m_box->changeListener(), &store::ChangeListener::changed, this,
                &CartScreenState::cartChanged);
    isRegistered();
    cartChanged();
}

void CartScreenState::cartChanged()
{
    const quint64 revision = m_box ? m_box->revision() : 0;
    // A null box counts as revision 0; change signals that bring no new revision do no work.
    if (revision == m_seenRevision)
        return;
    m_seenRevision = revision;
    // empty() is read before and after the model refresh, so emptyChanged fires only on a real
    // change.
    const bool wasEmpty = empty();
    m_lines.setBox(m_box);
    if (wasEmpty != empty())
        emit emptyChanged();
    recompute();
}

void CartScreenState::recompute()
{
    // Nobody awaits this run; updateItogo catches its own failures.
    auto run = updateItogo();
    Q_UNUSED(run);
}

QCoro::Task<> CartScreenState::updateItogo()
{
    // The inputs are copied before the await because the user may change them while the sum is
    // computed.
    const quint64 ticket = ++m_requested;
    const bool pickup = !m_delivery;
    const QString address = m_addressText;
    const int percent = m_couponPercent;
    QPointer<CartScreenState> self(this);

    double sum = 0.0;
    try {
        if (m_services.cartSum)
            sum = co_await m_services.cartSum();
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "the cart sum failed:" << e.what();
        co_return;
    }
    // The screen may be gone, or a newer computation already shown.
    if (!self || ticket < m_applied)
        co_return;
    m_applied = ticket;

    CartTotals totals;
    try {
        totals = computeCartTotals(sum, pickup, address, percent);
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "the cart total has no amount text:" << e.what();
        co_return;
    }
    // No signal when all four texts are unchanged.
    if (totals.deliveryText == m_deliveryText && totals.freeDelivery == m_freeDelivery
        && totals.showFreeDeliveryHint == m_showFreeDeliveryHint && totals.totalText == m_totalText)
        co_return;
    m_deliveryText = totals.deliveryText;
    m_freeDelivery = totals.freeDelivery;
    m_showFreeDeliveryHint = totals.showFreeDeliveryHint;
    m_totalText = totals.totalText;
    emit totalsChanged();
}

void CartScreenState::setDelivery(bool delivery)
{
    if (m_delivery == delivery)
        return;
    m_delivery = delivery;
    emit deliveryChanged();
    recompute();
}

void CartScreenState::setAddressText(const QString &text)
{
    if (m_addressText == text)
        return;
    m_addressText = text;
    emit addressTextChanged();
    recompute();
}

void CartScreenState::setAddressFocused(bool focused)
{
    if (m_addressFocused == focused)
        return;
    m_addressFocused = focused;
    emit addressFocusedChanged();
    recompute();
}

QString CartScreenState::couponRowText() const
{
    return QStringLiteral("-%1%").arg(m_couponPercent);
}

QString CartScreenState::deliveryCostText() const
{
    // Delivery costs a fixed 1 000,00 unless it is free.
    return m_freeDelivery ? QStringLiteral("0,00") : QStringLiteral("1 000,00");
}

QString CartScreenState::deliveryDisplayText() const
{
    // The panel's own spelling, space after the comma included.
    return m_freeDelivery ? QStringLiteral("0,00") : QStringLiteral("1 000, 00");
}

QString CartScreenState::getItemCount(const QString &nameFull) const
{
    QString count;
    // Empty when no line has that name; with duplicate names the last one wins.
    if (!m_box || !m_box->isOpen())
        return count;
    for (const auto &item : m_box->records<CartItem>()) {
        if (item && item->nameFull() == nameFull)
            count = QString::number(item->count());
    }
    return count;
}

void CartScreenState::changeCount(const QString &nameFull, int step)
{
    if (!m_box || !m_box->isOpen())
        return;
    const auto records = m_box->records<CartItem>();
    bool changed = false;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const auto &item = records.at(i);
        if (!item || item->nameFull() != nameFull)
            continue;
        const int next = item->count() + step;
        // A step that would leave the range is ignored for that line, e.g. a decrement at
        // kSmallestCount.
        if (next < kSmallestCount || next > kLargestCount)
            continue;
        changed = true;
        // With a setCount service the change goes through it; otherwise the record is changed in
        // memory only.
        if (m_services.setCount) {
            auto save = saveCount(m_services.setCount, item, next);
            Q_UNUSED(save);
        } else {
            item->setCount(next);
        }
    }
    // cartChanged still returns early if the box revision has not moved.
    if (changed)
        cartChanged();
}

void CartScreenState::increment(const QString &nameFull)
{
    changeCount(nameFull, +1);
}

void CartScreenState::decrement(const QString &nameFull)
{
    changeCount(nameFull, -1);
}

void CartScreenState::removeAt(int position)
{
    // Out-of-range positions and a closed or missing box are ignored.
    if (!m_box || !m_box->isOpen() || position < 0 || position >= m_box->length())
        return;
    auto removal = removeLine(m_box, position);
    Q_UNUSED(removal);
    cartChanged();
}

void CartScreenState::handleSwitch(const QString &label)
{
    m_couponLabel = label;
    // The percent is derived from the label, and the totals are recomputed with it.
    m_couponPercent = couponPercentOf(label);
    debugLine(QStringLiteral("------------ValueSwitched: ") + label);
    debugLine(QStringLiteral("Coupon sale = ") + QString::number(m_couponPercent));
    emit couponChanged();
    recompute();
}

void CartScreenState::isRegistered()
{
    // A missing isSignedIn service counts as signed out.
    const bool signedIn = m_services.isSignedIn && m_services.isSignedIn();
    if (signedIn == m_signedIn)
        return;
    m_signedIn = signedIn;
    emit signedInChanged();
}

QVariantMap CartScreenState::customerDataArguments() const
{
    // The totals as last applied, plus the coupon percent, under the keys listed.
    return {
        {QStringLiteral("totalText"), m_totalText},
        {QStringLiteral("deliveryText"), m_deliveryText},
        {QStringLiteral("deliveryCostText"), deliveryCostText()},
        {QStringLiteral("couponPercent"), m_couponPercent},
    };
}

} // namespace lyra
