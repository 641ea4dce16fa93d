#pragma once
// The catalogue screen's item list: the records of the latest search, one
// selection flag per row (no row limit) and the cart membership of each row,
// from a set of the cart's full names kept by the screen.

#include "core/models/hardware.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <QSet>
#include <QVariantList>

#include <memory>
#include <vector>

namespace lyra {

class HardwareListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { NameFullRole = Qt::UserRole + 1, SelectedRole, InCartRole, ButtonTextRole };

    explicit HardwareListModel(QObject *parent = nullptr);

    int count() const { return int(m_items.size()); }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A new search result: every flag back to not selected.
    void setItems(QList<std::shared_ptr<Hardware>> items);
    const QList<std::shared_ptr<Hardware>> &items() const { return m_items; }
    std::shared_ptr<Hardware> itemAt(int row) const;

    bool isSelected(int row) const;
    void setSelected(int row);

    // The full names in the cart; unknown (nullopt) until the cart is read,
    // which shows every button as pending.
    void setCartNames(std::optional<QSet<QString>> names);
    bool cartKnown() const { return m_cartNames.has_value(); }
    bool isInCart(const QString &nameFull) const;

    // "ДОБАВЛЕН" while the answer is pending (cart not read yet, or this
    // row's add not in the cart yet), "ДОБАВЛЕН " when in the cart, else
    // "ДОБАВИТЬ".
    QString buttonText(int row) const;

    Q_INVOKABLE QString nameAt(int row) const;
    // The item window's fifteen rows: [{label, value}].
    Q_INVOKABLE QVariantList itemParams(int row) const;

signals:
    void countChanged();

private:
    QList<std::shared_ptr<Hardware>> m_items;
    std::vector<bool> m_selected;
    std::optional<QSet<QString>> m_cartNames;
};

} // namespace lyra
