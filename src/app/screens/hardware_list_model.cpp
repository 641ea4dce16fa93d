/*
 * Holds the latest search result as a flat list model. Each row's roles come from three pieces of
 * state: the shared Hardware records, a selection vector kept the same length, and an optional set
 * of full names in the cart. setItems resets records and selection together. setSelected and
 * setCartNames only signal dataChanged for the roles that depend on them, so the view re-reads the
 * button text without a reset.
 */
#include "screens/hardware_list_model.h"

#include <QVariantMap>

namespace lyra {

namespace {
// Label and field index of the item window's rows, in display order.
struct Param {
    const char *label;
    int field;
};
// Each label is paired with the index passed to Hardware::field; itemParams emits the rows in this
// order.
constexpr Param kParams[] = {
    {"Дата", 0},
    {"Артикул", 1},
    {"Наименование рабочее", 2},
    {"Модификация", 3},
    {"Цена", 5},
    {"Цена с НДС", 6},
    {"Серийность товара", 7},
    {"Группа товара", 8},
    {"Срок поставки", 9},
    {"Крупность", 10},
    {"Гиперкрупность", 11},
    {"Кратность", 12},
    {"Код ТНВЭД", 13},
    {"Статус товара", 14},
    {"Гарантийный срок (месяцы)", 15},
};
} // namespace

HardwareListModel::HardwareListModel(QObject *parent) : QAbstractListModel(parent) {}

int HardwareListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant HardwareListModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    if (!index.isValid() || row < 0 || row >= m_items.size())
        return {};
    switch (role) {
    case NameFullRole:
        return nameAt(row);
    case SelectedRole:
        return isSelected(row);
    case InCartRole:
        return m_items[row] && isInCart(m_items[row]->nameFull());
    case ButtonTextRole:
        return buttonText(row);
    default:
        return {};
    }
}

QHash<int, QByteArray> HardwareListModel::roleNames() const
{
    return {{NameFullRole, "nameFull"},
            {SelectedRole, "selected"},
            {InCartRole, "inCart"},
            {ButtonTextRole, "buttonText"}};
}

void HardwareListModel::setItems(QList<std::shared_ptr<Hardware>> items)
{
    // This is compared before the move replaces m_items. countChanged fires only when the length
    // differs, while the reset always happens.
    const bool countChange = items.size() != m_items.size();
    beginResetModel();
    m_items = std::move(items);
    // Every flag is cleared, and m_selected keeps the same length as m_items for the bounds checks
    // in isSelected.
    m_selected.assign(size_t(m_items.size()), false);
    endResetModel();
    if (countChange)
        emit countChanged();
}

std::shared_ptr<Hardware> HardwareListModel::itemAt(int row) const
{
    return row >= 0 && row < m_items.size() ? m_items[row] : nullptr;
}

bool HardwareListModel::isSelected(int row) const
{
    return row >= 0 && size_t(row) < m_selected.size() && m_selected[size_t(row)];
}

void HardwareListModel::setSelected(int row)
{
    // Selection only goes from false to true; an already selected or out-of-range row emits
    // nothing.
    if (row < 0 || size_t(row) >= m_selected.size() || m_selected[size_t(row)])
        return;
    m_selected[size_t(row)] = true;
    emit dataChanged(index(row), index(row), {SelectedRole, ButtonTextRole});
}

void HardwareListModel::setCartNames(std::optional<QSet<QString>> names)
{
    // nullopt and an empty set compare unequal, so the change from an unread cart to an empty cart
    // still refreshes the buttons.
    if (names == m_cartNames)
        return;
    m_cartNames = std::move(names);
    // Only the rows the view has built ask again; cheap for any list length.
    if (!m_items.isEmpty())
        emit dataChanged(index(0), index(int(m_items.size()) - 1), {InCartRole, ButtonTextRole});
}

bool HardwareListModel::isInCart(const QString &nameFull) const
{
    return m_cartNames && m_cartNames->contains(nameFull);
}

QString HardwareListModel::buttonText(int row) const
{
    const auto item = itemAt(row);
    // The checks run in order: an unknown cart or a missing item gives the pending text, cart
    // membership beats selection, and a selected row not yet in the cart also shows pending. For
    // example, with cart {"A"}, a selected row "B" gives "ДОБАВЛЕН".
    if (!item || !m_cartNames)
        return QStringLiteral("ДОБАВЛЕН");
    if (m_cartNames->contains(item->nameFull()))
        return QStringLiteral("ДОБАВЛЕН ");
    if (isSelected(row))
        return QStringLiteral("ДОБАВЛЕН");
    return QStringLiteral("ДОБАВИТЬ");
}

QString HardwareListModel::nameAt(int row) const
{
    const auto item = itemAt(row);
    return item ? item->nameFull() : QString();
}

QVariantList HardwareListModel::itemParams(int row) const
{
    QVariantList rows;
    const auto item = itemAt(row);
    if (!item)
        return rows;
    for (const Param &p : kParams)
        rows.append(QVariantMap{{QStringLiteral("label"), QString::fromUtf8(p.label)},
                                {QStringLiteral("value"), item->field(p.field)}});
    return rows;
}

} // namespace lyra
