/*
 * Walks up the parentItem chain from an item, looking for items whose lyraNavigator property is
 * true: nearest returns the first one met, outermost the last, and both return null when there is
 * none.
 */
#include "components/navigation.h"

namespace lyra {

namespace {
bool isNavigator(const QQuickItem *item)
{
    return item->property("lyraNavigator").toBool();
}
} // namespace

QQuickItem *Navigation::nearest(QQuickItem *from) const
{
    for (QQuickItem *item = from; item; item = item->parentItem()) {
        if (isNavigator(item))
            return item;
    }
    return nullptr;
}

QQuickItem *Navigation::outermost(QQuickItem *from) const
{
    QQuickItem *found = nullptr;
    for (QQuickItem *item = from; item; item = item->parentItem()) {
        if (isNavigator(item))
            found = item;
    }
    return found;
}

} // namespace lyra
