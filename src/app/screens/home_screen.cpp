/*
 * Drives the catalogue screen. start() connects the cart box's change listener, fills the cart
 * names, runs an empty search and begins the catalogue refresh. A counter of running searches,
 * together with the searchFinished signal, lets the refresh wait until the stored list is loaded.
 * Adding a row marks it selected at once; the cart names come only from cartChanged. Each
 * coroutine holds a QPointer to the state and stops when the state is destroyed.
 */
#include "screens/home_screen.h"

#include "core/models/cart_item.h"
#include "core/store/box.h"
#include "core/store/change_listener.h"
#include "core/utilities/debug_log.h"

#include <QCoroSignal>

#include <QLocale>

namespace lyra {

HomeScreenState::HomeScreenState(QObject *parent)
    : QObject(parent), m_services(OrderServices::current())
{
}

HomeScreenState::HomeScreenState(const OrderServices &services, QObject *parent)
    : QObject(parent), m_services(services)
{
}

void HomeScreenState::start()
{
    // A second start would connect the listener twice and start another refresh.
    if (m_started)
        return;
    m_started = true;
    m_cart = m_services.cartBox ? m_services.cartBox() : nullptr;
    if (m_cart)
        connect(m_cart->changeListener(), &store::ChangeListener::changed, this,
                &HomeScreenState::cartChanged);
    // This runs once without waiting for a change from the box, so a missing or closed box marks
    // membership unknown from the start.
    cartChanged();
    searchItemsUpdate(QString());
    auto refresh = getActualDateData();
    Q_UNUSED(refresh);
}

void HomeScreenState::cartChanged()
{
    if (!m_cart || !m_cart->isOpen()) {
        m_items.setCartNames(std::nullopt);
        return;
    }
    // An unchanged revision means the name set already matches, so the scan is skipped.
    if (m_cart->revision() == m_cartRevision)
        return;
    m_cartRevision = m_cart->revision();
    QSet<QString> names;
    for (const auto &line : m_cart->records<CartItem>()) {
        if (line)
            names.insert(line->nameFull());
    }
    m_items.setCartNames(std::move(names));
}

bool HomeScreenState::isInCart(const QString &nameFull) const
{
    // This reads the box itself rather than the model's name set, so the answer holds even before
    // cartChanged has run for the latest revision.
    if (!m_cart || !m_cart->isOpen())
        return false;
    for (const auto &line : m_cart->records<CartItem>()) {
        if (line && line->nameFull() == nameFull)
            return true;
    }
    return false;
}

void HomeScreenState::searchItemsUpdate(const QString &query)
{
    auto run = search(query);
    Q_UNUSED(run);
}

QCoro::Task<> HomeScreenState::search(QString query)
{
    if (!m_services.containsItems)
        co_return;
    QPointer<HomeScreenState> self(this);
    ++m_searchesRunning;
    QList<std::shared_ptr<Hardware>> found;
    bool ok = true;
    try {
        found = co_await m_services.containsItems(query);
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "the catalogue search failed:" << e.what();
        ok = false;
    }
    if (!self)
        co_return;
    // A failed search keeps the previous list. The counter still drops and searchFinished still
    // fires, so a waiting refresh is released.
    if (ok)
        m_items.setItems(std::move(found));
    --m_searchesRunning;
    emit searchFinished();
}

QCoro::Task<> HomeScreenState::getActualDateData()
{
    if (!m_services.refreshCatalogue) {
        setLoading(false);
        co_return;
    }
    QPointer<HomeScreenState> self(this);
    bool downloaded = false;
    bool failed = false;
    try {
        // The list is read once the date endpoint has answered. The stored
        // list must be in it by then: while the box is still loading the
        // list is empty, which would look like an empty catalogue and fetch
        // the whole price list again.
        while (m_searchesRunning > 0) {
            co_await qCoro(this, &HomeScreenState::searchFinished);
            if (!self)
                co_return;
        }
        // Both callbacks capture the QPointer, so if the refresh outlives the state they return an
        // empty list or do nothing.
        auto currentItems = [self]() -> OrderServices::Items {
            return self ? self->m_items.items() : OrderServices::Items();
        };
        auto progress = [self](qint64 received, qint64 total) {
            if (self)
                self->setProgressText(progressTextOf(received, total));
        };
        downloaded = co_await m_services.refreshCatalogue(currentItems, progress);
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "the catalogue refresh failed:" << e.what();
        failed = true;
    }
    if (!self)
        co_return;
    // A fresh download is loaded into the list through a new empty search.
    if (downloaded)
        searchItemsUpdate(QString());
    setProgressText({});
    setLoading(false);
    if (failed)
        emit refreshFailed(QStringLiteral("Не удалось обновить каталог: показан сохранённый список"));
}

void HomeScreenState::addToCart(int row)
{
    auto run = addRowToCart(row);
    Q_UNUSED(run);
}

QCoro::Task<> HomeScreenState::addRowToCart(int row)
{
    const auto item = m_items.itemAt(row);
    if (!item)
        co_return;
    if (isInCart(item->nameFull()))
        co_return;
    // The row is marked before the await so its button changes at once; a failed add is only
    // logged, and the row stays selected.
    m_items.setSelected(row);
    if (!m_services.addToCart)
        co_return;
    try {
        co_await m_services.addToCart(item);
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "adding to the cart failed:" << e.what();
    }
}

QString HomeScreenState::progressTextOf(qint64 received, qint64 total)
{
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    auto size = [&](qint64 bytes) {
        if (bytes < 1024 * 1024)
            return ru.toString(double(bytes) / 1024.0, 'f', 0) + QStringLiteral(" КБ");
        return ru.toString(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" МБ");
    };
    QString text = QStringLiteral("Загружено ") + size(received);
    // When the total is 0 or less, only the received size is shown. For example, 1572864 of
    // 3145728 bytes gives "Загружено 1,5 МБ из 3,0 МБ (50%)", and anything under 1 MiB is shown in
    // whole КБ, so 524288 bytes is "512 КБ".
    if (total > 0)
        text += QStringLiteral(" из ") + size(total)
            + QStringLiteral(" (%1%)").arg(qBound(qint64(0), received * 100 / total, qint64(100)));
    return text;
}

void HomeScreenState::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void HomeScreenState::setProgressText(const QString &text)
{
    if (m_progressText == text)
        return;
    m_progressText = text;
    emit progressTextChanged();
}

} // namespace lyra
