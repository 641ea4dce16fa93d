/*
 * Keeps the signed-in user's invoice addresses in three lists by status and serves them to the
 * screen as flat rows. componentComplete(), _update() and retry() all start _getInvoicesList()
 * without waiting for it. Each load stamps itself with a new generation, so only the newest load
 * writes its result. render() refreshes the count and emits changed(), which notifies every
 * property at once; rows() rebuilds the row maps from the three lists on each read.
 */
#include "screens/invoice_screen.h"

#include "core/utilities/debug_log.h"
#include "core/utilities/invoice_texts.h"

#include <QPointer>
#include <QVariantMap>

namespace lyra {

InvoiceScreenState::InvoiceScreenState(QObject *parent)
    : InvoiceScreenState(InvoiceServices::current(), parent)
{
}

InvoiceScreenState::InvoiceScreenState(const InvoiceServices &services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{
}

void InvoiceScreenState::componentComplete()
{
    startLoad();
}

void InvoiceScreenState::startLoad()
{
    // Nothing after the load's own steps: the task may be left to finish alone.
    QCoro::Task<> load = _getInvoicesList();
    Q_UNUSED(load);
}

QCoro::Task<> InvoiceScreenState::_getInvoicesList()
{
    // A later load raises m_generation. If load 1 finishes after retry() has started load 2, it
    // finds 1 != 2 after its await and drops its result.
    const quint64 generation = ++m_generation;
    QPointer<InvoiceScreenState> self(this);
    // When signed out, no request is made: entries stays empty, and the load ends before any
    // suspension with three empty lists.
    const bool signedIn = m_services.isSignedIn && m_services.isSignedIn();
    m_formed.clear();
    m_paid.clear();
    m_shipped.clear();

    QList<InvoiceEntry> entries;
    try {
        if (signedIn)
            entries = co_await m_services.ownInvoices();
    } catch (const std::exception &error) {
        // The object may be destroyed during the await. The QPointer is null then, and no member
        // may be touched.
        if (!self || self->m_generation != generation)
            co_return;
        qCWarning(lcApp) << "invoice list not loaded:" << error.what();
        m_loading = false;
        m_errorText = QStringLiteral("Не удалось загрузить список счетов");
        render();
        co_return;
    }
    if (!self || m_generation != generation)
        co_return;

    // Any status other than formed or paid goes into the shipped list.
    for (const InvoiceEntry &entry : std::as_const(entries)) {
        const QString status = invoiceStatus(entry);
        if (status == QLatin1String("formed"))
            m_formed.append(entry.url);
        else if (status == QLatin1String("paid"))
            m_paid.append(entry.url);
        else
            m_shipped.append(entry.url);
    }
    m_loading = false;
    m_errorText.clear();
    render();
}

void InvoiceScreenState::_update()
{
    // The flag goes up first: a load that ends at once must not be hidden by it.
    m_loading = true;
    m_errorText.clear();
    startLoad();
    render();
    debugLine(QStringLiteral("ON RETURN"));
}

void InvoiceScreenState::retry()
{
    m_loading = true;
    m_errorText.clear();
    startLoad();
    render();
}

void InvoiceScreenState::render()
{
    m_count = int(m_formed.size() + m_paid.size() + m_shipped.size());
    debugLine(QStringLiteral("Length: ") + QString::number(m_count));
    emit changed();
}

QVariantList InvoiceScreenState::rows() const
{
    QVariantList rows;
    // Rows are hidden while a load runs or after a failure, so the lists cleared at the start of a
    // load are never shown half-filled.
    if (m_loading || !m_errorText.isEmpty())
        return rows;
    struct Group {
        const QStringList &addresses;
        QString heading;
        QString status;
    };
    const Group groups[] = {{m_formed, QStringLiteral("Сформированные"), QStringLiteral("formed")},
                            {m_paid, QStringLiteral("Оплаченные"), QStringLiteral("paid")},
                            {m_shipped, QStringLiteral("Отгруженные"), QStringLiteral("shipped")}};
    for (const Group &group : groups) {
        for (qsizetype i = 0; i < group.addresses.size(); ++i) {
            const QString &address = group.addresses.at(i);
            // Only the first row of a group carries the group's heading, and only formed invoices
            // are marked deletable.
            rows.append(QVariantMap{{QStringLiteral("heading"), i == 0 ? group.heading : QString()},
                                    {QStringLiteral("name"), getFileNameFromUrl(address)},
                                    {QStringLiteral("address"), address},
                                    {QStringLiteral("deletable"), group.status == QLatin1String("formed")},
                                    {QStringLiteral("status"), group.status}});
        }
    }
    return rows;
}

void InvoiceScreenState::rowBuilt()
{
    debugLine(QStringLiteral("ListView Rebuild"));
}

} // namespace lyra
