#pragma once
// The cart's lines for the cart screen's list: one row per line in box order.

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <QPointer>

#include "core/store/box.h"

namespace lyra {

namespace store {
class Box;
}

class CartLinesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { NameFullRole = Qt::UserRole + 1, CountTextRole };

    explicit CartLinesModel(QObject *parent = nullptr);

    void setBox(store::Box *box);
    store::Box *box() const { return m_box; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Takes the box's lines again: a reset when lines came or went, else only
    // the counts are reported changed (keeps the view's scroll position).
    void refresh();

private:
    struct Line {
        QString nameFull;
        int count = 0;
    };
    QPointer<store::Box> m_box;
    QList<Line> m_lines;
    QList<store::Key> m_keys;
};

} // namespace lyra
