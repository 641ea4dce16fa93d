/*
 * Backs the buyer's details form. Setters store the cart screen's totals and the typed fields, and
 * emit only when a value differs. issue() starts issueInvoice(), which validates the four fields,
 * sets busy, gathers the document texts through invoiceArguments(), then generates the document
 * and files its link through the injected services. After each await the coroutine checks that the
 * object still exists, and it reports its outcome once, through issued() or failed().
 */
#include "screens/customer_data.h"

#include "core/utilities/amount.h"
#include "core/utilities/debug_log.h"
#include "screens/issue_texts.h"

#include <QPointer>

namespace lyra {

CustomerDataState::CustomerDataState(QObject *parent)
    : QObject(parent), m_services(OrderServices::current())
{
}

CustomerDataState::CustomerDataState(const OrderServices &services, QObject *parent)
    : QObject(parent), m_services(services)
{
}

// Each expansion defines a setter that ignores an equal value, so a binding that writes back the
// same text emits no signal.
#define LYRA_SETTER(name, member, signal)      \
    void CustomerDataState::name(const QString &text) \
    {                                          \
        if (member == text)                    \
            return;                            \
        member = text;                         \
        emit signal();                         \
    }

LYRA_SETTER(setTotalText, m_totalText, inputsChanged)
LYRA_SETTER(setDeliveryText, m_deliveryText, inputsChanged)
LYRA_SETTER(setDeliveryCostText, m_deliveryCostText, inputsChanged)
LYRA_SETTER(setBuyer, m_buyer, formChanged)
LYRA_SETTER(setInn, m_inn, formChanged)
LYRA_SETTER(setAddress, m_address, formChanged)
LYRA_SETTER(setPhone, m_phone, formChanged)

#undef LYRA_SETTER

void CustomerDataState::setCouponPercent(int percent)
{
    if (m_couponPercent == percent)
        return;
    m_couponPercent = percent;
    emit inputsChanged();
}

void CustomerDataState::setIndividual(bool individual)
{
    // Both buttons select their own type; the type changes neither the form
    // nor the document.
    if (m_individual == individual)
        return;
    m_individual = individual;
    emit individualChanged();
}

bool CustomerDataState::validate()
{
    // The order matches m_errors and the buyerError, innError, addressError and phoneError
    // getters: index 0 is the buyer and index 3 is the phone.
    const QString *fields[4] = {&m_buyer, &m_inn, &m_address, &m_phone};
    bool changed = false;
    bool valid = true;
    for (int i = 0; i < 4; ++i) {
        // Any text passes, spaces alone included.
        const bool error = fields[i]->isEmpty();
        // The signal fires only when a flag flips. For example, with only the buyer empty the
        // flags become {true, false, false, false} and validate returns false; a second call with
        // the same fields emits nothing.
        changed |= error != m_errors[i];
        m_errors[i] = error;
        valid &= !error;
    }
    if (changed)
        emit errorsChanged();
    return valid;
}

void CustomerDataState::issue()
{
    // One press, one invoice: the button is disabled while an issue runs.
    if (m_busy)
        return;
    // The task is dropped and the coroutine carries on by itself; issueInvoice repeats the busy
    // check.
    auto run = issueInvoice();
    Q_UNUSED(run);
}

QCoro::Task<InvoiceArguments> CustomerDataState::invoiceArguments()
{
    InvoiceArguments a;
    a.buyerLine = buyerLine(m_buyer, m_inn, m_address, m_phone);
    a.deliveryText = m_deliveryText;
    a.deliveryCostText = m_deliveryCostText;
    a.totalText = m_totalText;
    // These are snapshots taken before the first await, so a form edit during the awaits cannot
    // change the amount in words or the coupon line.
    const QString totalText = m_totalText;
    const int percent = m_couponPercent;
    // Missing services surface as an exception, which issueInvoice catches and turns into the
    // error text.
    if (!m_services.cartRows || !m_services.cartNds)
        throw std::runtime_error("the cart is not available");
    a.cartRows = co_await m_services.cartRows();
    // The VAT of the undiscounted cart: the coupon does not reduce it.
    const double vat = co_await m_services.cartNds();
    a.amountInWords = amountInWords(totalText);
    a.dateText = getCurrentDate();
    a.couponText = couponText(percent);
    a.lineCountText = QString::number(a.cartRows.size());
    a.vatText = amountText(vat);
    co_return a;
}

QCoro::Task<> CustomerDataState::issueInvoice()
{
    // Validation runs before busy is set, so an incomplete form marks its errors without disabling
    // the button.
    if (m_busy || !validate())
        co_return;
    setBusy(true);
    setErrorText({});
    // The awaits below may resume after the object is destroyed; self is then null and the
    // coroutine stops without touching members.
    QPointer<CustomerDataState> self(this);
    QString url;
    QString problem;
    try {
        InvoiceArguments arguments = co_await invoiceArguments();
        if (!self)
            co_return;
        if (!m_services.generatePdfInvoice || !m_services.addDatabaseField)
            throw std::runtime_error("issuing is not available");
        // Copies: the screen may close while the document is being filed.
        auto addDatabaseField = m_services.addDatabaseField;
        url = co_await m_services.generatePdfInvoice(std::move(arguments));
        co_await addDatabaseField(url);
    } catch (const std::exception &e) {
        // Any std::exception from the services or from invoiceArguments ends the issue here, and
        // its message becomes part of the shown error.
        problem = QString::fromUtf8(e.what());
        qCWarning(lcApp).noquote() << "issuing the invoice failed:" << problem;
    }
    if (!self)
        co_return;
    setBusy(false);
    if (!problem.isEmpty()) {
        setErrorText(QStringLiteral("Не удалось сформировать счет: ") + problem);
        emit failed(m_errorText);
        co_return;
    }
    emit issued(QStringLiteral("Счет сформирован и добавлен в аккаунт"), url);
}

void CustomerDataState::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void CustomerDataState::setErrorText(const QString &text)
{
    if (m_errorText == text)
        return;
    m_errorText = text;
    emit errorTextChanged();
}

} // namespace lyra
