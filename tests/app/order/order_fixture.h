#pragma once
// A box store in a temporary folder with the cart open (as start-up leaves
// it) and helpers to fill the cart and the catalogue.

#include "core/models/cart_item.h"
#include "core/models/cart_item_adapter.h"
#include "core/models/hardware.h"
#include "core/models/hardware_adapter.h"
#include "core/store/box_store.h"

#include "coro_test.h"

#include <QTemporaryDir>

#include <memory>

namespace lyra::testing {

inline std::shared_ptr<Hardware> makeItem(const QString &name, const QString &priceWithVat = QStringLiteral("100"),
                                          const QString &price = QStringLiteral("80"),
                                          const QString &date = QStringLiteral("01.12.2026"))
{
    Hardware::Fields fields;
    for (int i = 0; i < Hardware::FieldCount; ++i)
        fields[i] = QStringLiteral("f%1").arg(i);
    fields[0] = date;
    fields[4] = name;
    fields[5] = price;
    fields[6] = priceWithVat;
    fields[9] = QStringLiteral("5");
    return std::make_shared<Hardware>(fields);
}

class OrderFixture {
public:
    OrderFixture() { open(); }

    store::BoxStore &store() { return *m_store; }
    store::Box *cart() { return m_cart; }
    QString directory() const { return m_dir.path(); }

    // A cart line with that price and count.
    void addLine(const QString &name, const QString &priceWithVat, int count = 1,
                 const QString &price = QStringLiteral("0"))
    {
        auto line = CartItem::fromHardware(*makeItem(name, priceWithVat, price));
        line->setCount(count);
        runTask(m_cart->add(store::Value(store::RecordPtr(line))));
    }

    // Closes every box and opens the cart again from its file, as after a restart.
    void restart()
    {
        runTask(m_cart->close());
        if (m_store->isOpen(QStringLiteral("data")))
            runTask(m_store->box<Hardware>(QStringLiteral("data"))->close());
        open();
    }

private:
    void open()
    {
        m_store = std::make_unique<store::BoxStore>();
        m_store->initialise(m_dir.path());
        m_store->registerCodec(std::make_shared<HardwareAdapter>());
        m_store->registerCodec(std::make_shared<CartItemAdapter>());
        m_cart = runTask(m_store->openBox<CartItem>(QStringLiteral("cart")));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<store::BoxStore> m_store;
    store::Box *m_cart = nullptr;
};

} // namespace lyra::testing
