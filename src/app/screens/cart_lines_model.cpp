/*
 * List model of cart lines read from a store box. refresh copies each record's name and count,
 * then compares the box's keys to the last ones seen to choose between a full reset and per-row
 * change signals.
 */
#include "screens/cart_lines_model.h"

#include "core/models/cart_item.h"
#include "core/store/box.h"

namespace lyra {

CartLinesModel::CartLinesModel(QObject *parent) : QAbstractListModel(parent) {}

void CartLinesModel::setBox(store::Box *box)
{
    // m_box is a QPointer, so a destroyed box reads null and refresh then gives an empty list.
    m_box = box;
    refresh();
}

int CartLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant CartLinesModel::data(const QModelIndex &index, int role) const
{
    // A row past the copied lines gives an empty value instead of reading out of range.
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const Line &line = m_lines.at(index.row());
    switch (role) {
    case NameFullRole:
        return line.nameFull;
    case CountTextRole:
        return QString::number(line.count);
    default:
        return {};
    }
}

QHash<int, QByteArray> CartLinesModel::roleNames() const
{
    return {{NameFullRole, "nameFull"}, {CountTextRole, "countText"}};
}

void CartLinesModel::refresh()
{
    QList<Line> lines;
    QList<store::Key> keys;
    if (m_box && m_box->isOpen()) {
        const auto records = m_box->records<CartItem>();
        lines.reserve(records.size());
        for (qsizetype i = 0; i < records.size(); ++i) {
            const auto &item = records.at(i);
            // A record that cannot be read still gets a row, blank with count 0, so rows stay
            // aligned with keyAt positions.
            lines.append(item ? Line{item->nameFull(), item->count()} : Line{});
            keys.append(m_box->keyAt(i));
        }
    }
    // Same keys in the same order means the rows match one to one, so the loop below may index
    // m_lines by position; a removed line changes the keys and resets.
    if (keys != m_keys) {
        beginResetModel();
        m_lines = std::move(lines);
        m_keys = std::move(keys);
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Only rows whose name or count changed are signalled.
        if (lines[i].count != m_lines[i].count || lines[i].nameFull != m_lines[i].nameFull) {
            m_lines[i] = lines[i];
            emit dataChanged(index(int(i)), index(int(i)), {NameFullRole, CountTextRole});
        }
    }
}

} // namespace lyra
