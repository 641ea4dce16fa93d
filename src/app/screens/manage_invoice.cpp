/*
 * Holds every account's invoices split into three lists by status and shows one list as dated
 * rows. Each load through _getInvoicesList() replaces the lists, copies the list of the selected
 * status into m_shown and calls render(). render() sorts that list by the status's own date and
 * rebuilds the row maps. A generation counter lets only the newest load write. Selecting a status,
 * retrying or finishing a marking starts a fresh load without waiting. sheet() and the marking
 * look records up by address in m_shown.
 */
#include "screens/manage_invoice.h"

#include "core/utilities/debug_log.h"
#include "core/utilities/invoice_texts.h"

#include <QPointer>

#include <algorithm>

namespace lyra {

namespace {

const QString formed = QStringLiteral("formed");
const QString paid = QStringLiteral("paid");
const QString shipped = QStringLiteral("shipped");

// Unknown statuses count as formed, so no record falls out of the lists.
int listIndex(const QString &status)
{
    return status == paid ? 1 : (status == shipped ? 2 : 0);
}

// Positions follow datePosition(): 3 reads the paid date, 4 the shipped date, and any other
// position the formed date.
QString dateAt(const ManagementRecord &record, int position)
{
    switch (position) {
    case 3:
        return record.paid;
    case 4:
        return record.shipped;
    default:
        return record.formed;
    }
}

} // namespace

ManageInvoiceState::ManageInvoiceState(QObject *parent)
    : ManageInvoiceState(InvoiceServices::current(), parent)
{
}

ManageInvoiceState::ManageInvoiceState(const InvoiceServices &services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{
}

void ManageInvoiceState::componentComplete()
{
    // Rendering first gives the screen its empty formed list and title before the load starts.
    render();
    startLoad();
}

// Both ends stay put: push on shipped gives shipped, and pop on formed gives formed. Pop on paid
// also gives formed.
QString ManageInvoiceState::nextStatus(const QString &status, const QString &direction)
{
    const bool push = direction == QLatin1String("push");
    if (status == formed)
        return push ? paid : formed;
    if (status == paid)
        return push ? shipped : formed;
    if (status == shipped)
        return push ? shipped : paid;
    return formed;
}

int ManageInvoiceState::datePosition(const QString &status)
{
    return status == paid ? 3 : (status == shipped ? 4 : 2);
}

QString ManageInvoiceState::titleOf(const QString &status)
{
    if (status == paid)
        return QStringLiteral("Оплаченные");
    if (status == shipped)
        return QStringLiteral("Отгруженные");
    return QStringLiteral("Сформированные");
}

void ManageInvoiceState::startLoad()
{
    // The load ends in its own steps; nothing waits for it.
    QCoro::Task<> load = _getInvoicesList();
    Q_UNUSED(load);
}

QCoro::Task<> ManageInvoiceState::_getInvoicesList()
{
    // A selection change while this load waits starts a newer load, which raises m_generation.
    // This load then returns without writing its result.
    const quint64 generation = ++m_generation;
    QPointer<ManageInvoiceState> self(this);
    m_loading = true;
    QList<ManagementRecord> records;
    try {
        records = co_await m_services.allInvoices();
    } catch (const std::exception &error) {
        if (!self || self->m_generation != generation)
            co_return;
        // The previous list stays; the screen says the load failed.
        qCWarning(lcApp) << "management list not loaded:" << error.what();
        m_loading = false;
        m_errorText = QStringLiteral("Не удалось загрузить счета");
        emit changed();
        co_return;
    }
    if (!self || m_generation != generation)
        co_return;

    // All three lists are rebuilt from scratch, so a record whose status changed on the server
    // leaves its old list.
    std::array<QList<ManagementRecord>, 3> lists;
    for (const ManagementRecord &record : std::as_const(records))
        lists[size_t(listIndex(record.status))].append(record);
    m_lists = std::move(lists);
    debugLine(QStringLiteral("STATISTICS Length func ") + QString::number(m_shown.size()));
    m_shown = m_lists[size_t(listIndex(m_selected))];
    m_title = titleOf(m_selected);
    m_loading = false;
    m_errorText.clear();
    render();
}

void ManageInvoiceState::render()
{
    debugLine(QStringLiteral("STATISTICS Length build ") + QString::number(m_shown.size()));
    const int position = datePosition(m_selected);

    // Newest first; a date text that cannot be read goes after all others,
    // under its raw text, instead of breaking the list.
    std::stable_sort(m_shown.begin(), m_shown.end(), [position](const ManagementRecord &a, const ManagementRecord &b) {
        const std::optional<QDate> da = readEntryDate(dateAt(a, position));
        const std::optional<QDate> db = readEntryDate(dateAt(b, position));
        if (da && db)
            return *da > *db;
        // Readable dates sort before unreadable ones. Two unreadable dates compare equal, so the
        // stable sort keeps their load order.
        return da.has_value() && !db.has_value();
    });

    // A test may leave today unset; the real local date is used then.
    const QDate today = m_services.today ? m_services.today() : QDate::currentDate();
    m_rows.clear();
    QString previous;
    for (qsizetype i = 0; i < m_shown.size(); ++i) {
        const ManagementRecord &record = m_shown.at(i);
        const QString date = dateAt(record, position);
        QString heading;
        // A row under the same date text as the row before gets an empty heading. For dates A, A,
        // B, only rows 0 and 2 get headings.
        if (i == 0 || date != previous)
            heading = readEntryDate(date) ? formatDate(date, today) : date;
        previous = date;
        m_rows.append(QVariantMap{{QStringLiteral("heading"), heading},
                                  {QStringLiteral("name"), getFileNameFromUrl(record.url)},
                                  {QStringLiteral("address"), record.url},
                                  {QStringLiteral("status"), record.status},
                                  {QStringLiteral("formed"), record.formed},
                                  {QStringLiteral("paid"), record.paid},
                                  {QStringLiteral("shipped"), record.shipped}});
    }
    emit changed();
}

void ManageInvoiceState::selectStatus(const QString &status)
{
    // The title and the shown list still belong to the old status until the load started here
    // finishes.
    m_selected = status;
    emit changed();
    startLoad();
}

void ManageInvoiceState::changeScreen(const QString &direction)
{
    selectStatus(nextStatus(m_selected, direction));
}

void ManageInvoiceState::retry()
{
    m_errorText.clear();
    emit changed();
    startLoad();
}

const ManagementRecord *ManageInvoiceState::shownRecord(const QString &address) const
{
    for (const ManagementRecord &record : m_shown) {
        if (record.url == address)
            return &record;
    }
    return nullptr;
}

QVariantMap ManageInvoiceState::sheet(const QString &address) const
{
    const ManagementRecord *found = shownRecord(address);
    if (!found)
        return {};
    const ManagementRecord &record = *found;
    // An empty paid or shipped date is shown as this sample text, and the matching flag tells the
    // sheet to show it as a placeholder.
    const QString placeholder = QStringLiteral("12.12.2012");
    QString buttonText = QStringLiteral("Завершен");
    if (record.status == formed)
        buttonText = QStringLiteral("Отметить оплаченным");
    else if (record.status == paid)
        buttonText = QStringLiteral("Отметить отгруженным");
    // Every ".pdf" in the file name is removed for the sheet's title.
    return {{QStringLiteral("name"), getFileNameFromUrl(record.url).remove(QStringLiteral(".pdf"))},
            {QStringLiteral("formed"), record.formed},
            {QStringLiteral("paid"), record.paid.isEmpty() ? placeholder : record.paid},
            {QStringLiteral("paidPlaceholder"), record.paid.isEmpty()},
            {QStringLiteral("shipped"), record.shipped.isEmpty() ? placeholder : record.shipped},
            {QStringLiteral("shippedPlaceholder"), record.shipped.isEmpty()},
            {QStringLiteral("status"), record.status},
            {QStringLiteral("buttonText"), buttonText},
            {QStringLiteral("buttonActive"), record.status == formed || record.status == paid}};
}

QCoro::Task<> ManageInvoiceState::_updateInvoiceStatus(QString address)
{
    const ManagementRecord *found = shownRecord(address);
    if (!found)
        co_return;
    const ManagementRecord record = *found;
    // A shipped invoice has no further step, so its button does nothing.
    if (record.status != formed && record.status != paid)
        co_return;
    QPointer<ManageInvoiceState> self(this);
    try {
        if (record.status == formed)
            co_await m_services.markPaid(record);
        else
            co_await m_services.markShipped(record);
    } catch (const std::exception &error) {
        qCWarning(lcApp) << "invoice status not changed:" << error.what();
        if (self)
            emit self->actionFailed(QStringLiteral("Не удалось изменить статус счета"));
        co_return;
    }
    // After a formed invoice is marked paid, push moves the screen to the paid status and reloads,
    // so the invoice appears in its new list.
    if (self)
        changeScreen(QStringLiteral("push"));
}

void ManageInvoiceState::updateInvoiceStatus(const QString &address)
{
    QCoro::Task<> marking = _updateInvoiceStatus(address);
    Q_UNUSED(marking);
}

} // namespace lyra
