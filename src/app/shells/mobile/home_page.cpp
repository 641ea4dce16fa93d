/*
 * Holds the mobile home page's menu: which entries are listed (one of them only for admins), which
 * one is current, and the screen name each title opens. items() builds the list each time it is
 * read, and setAdmin tells QML to read it again.
 */
#include "shells/mobile/home_page.h"

#include <QVariantMap>

namespace lyra {

namespace {
struct MenuEntry {
    const char16_t *title;
    const char *icon;
    bool adminOnly;
};

// The menu order; the entry marked true is left out of items() unless admin is set.
const MenuEntry kEntries[] = {
    {u"Оборудование", "work", false},
    {u"Корзина", "cart", false},
    {u"Счета", "invoice", false},
    {u"Управление", "manage", true},
};
} // namespace

HomePageState::HomePageState(QObject *parent)
    : QObject(parent)
    , m_currentItem(QStringLiteral("Счета"))
{
}

void HomePageState::setAdmin(bool admin)
{
    if (m_admin == admin)
        return;
    m_admin = admin;
    // items() depends on the admin flag, so a change to it is announced as itemsChanged.
    Q_EMIT itemsChanged();
}

QVariantList HomePageState::items() const
{
    QVariantList list;
    for (const MenuEntry &entry : kEntries) {
        if (entry.adminOnly && !m_admin)
            continue;
        list.append(QVariantMap{{QStringLiteral("title"), QString::fromUtf16(entry.title)},
                                {QStringLiteral("icon"), QString::fromLatin1(entry.icon)}});
    }
    return list;
}

bool HomePageState::select(const QString &title)
{
    bool known = false;
    // Any title in the table is accepted, including the admin-only one, whatever the admin flag
    // says.
    for (const MenuEntry &entry : kEntries)
        known = known || title == QString::fromUtf16(entry.title);
    if (!known)
        return false;
    if (m_currentItem != title) {
        m_currentItem = title;
        Q_EMIT currentItemChanged();
    }
    return true;
}

QString HomePageState::getScreen(const QString &title)
{
    if (title == QStringView(u"Оборудование"))
        return QStringLiteral("ProductList");
    if (title == QStringView(u"Корзина"))
        return QStringLiteral("CartPage");
    if (title == QStringView(u"Управление"))
        return QStringLiteral("ManageInvoice");
    // Every other title, including "Счета" and titles not in the menu, opens PaymentPage.
    return QStringLiteral("PaymentPage");
}

} // namespace lyra
