#pragma once
// HomePageState: the phone shell's current menu item and the items the
// signed-in user may reach ("Управление" for administrators only).

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace lyra {

class HomePageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString currentItem READ currentItem NOTIFY currentItemChanged)
    Q_PROPERTY(QString currentPage READ currentPage NOTIFY currentItemChanged)
    Q_PROPERTY(bool admin READ admin WRITE setAdmin NOTIFY itemsChanged)
    Q_PROPERTY(QVariantList items READ items NOTIFY itemsChanged)

public:
    explicit HomePageState(QObject *parent = nullptr);

    QString currentItem() const { return m_currentItem; }
    // The page GetScreen shows for the current item.
    QString currentPage() const { return getScreen(m_currentItem); }
    bool admin() const { return m_admin; }
    void setAdmin(bool admin);
    // {title, icon} of each reachable item, in menu order.
    QVariantList items() const;

    // Makes item current; false (and no change) for an unknown title.
    Q_INVOKABLE bool select(const QString &title);

    // The page of a menu item: "ProductList", "CartPage", "ManageInvoice",
    // and "PaymentPage" for "Счета" or any other title.
    static QString getScreen(const QString &title);

Q_SIGNALS:
    void currentItemChanged();
    void itemsChanged();

private:
    QString m_currentItem;
    bool m_admin = false;
};

} // namespace lyra
