#pragma once
// A stored catalogue of generated items in the "data" box of a folder, as
// the catalogue screen finds it after a refresh.

#include "core/models/hardware.h"
#include "core/models/hardware_adapter.h"
#include "core/store/box_store.h"

#include "coro_test.h"

#include <QDir>
#include <QString>

#include <memory>

namespace lyra::bench {

// The date is the price list's date of the local cloud's seed data, so that
// a refresh check against it keeps the stored catalogue.
inline void fillStoredCatalogue(const QString &folder, int items, const QString &date = QStringLiteral("01.12.2026"))
{
    QDir().mkpath(folder);
    store::BoxStore boxes;
    boxes.initialise(folder);
    boxes.registerCodec(std::make_shared<HardwareAdapter>());
    store::Box *data = runTask(boxes.openBox<Hardware>(QStringLiteral("data")));
    QList<store::Value> values;
    values.reserve(items);
    for (int i = 0; i < items; ++i) {
        Hardware::Fields f;
        f[0] = date;
        f[1] = QStringLiteral("ART-%1").arg(i);
        f[2] = QStringLiteral("Насос %1").arg(i % 977);
        f[3] = QStringLiteral("мод. %1").arg(i % 13);
        f[4] = QStringLiteral("Насос центробежный ЦН-%1 исполнение %2 Ду%3").arg(i).arg(i % 7).arg(25 + i % 50);
        f[5] = QStringLiteral("%1,00").arg(1000 + i % 5000);
        f[6] = QStringLiteral("%1,00").arg(1200 + i % 6000);
        for (int k = 7; k < 16; ++k)
            f[k] = QStringLiteral("значение %1").arg(k);
        values.append(store::RecordPtr(std::make_shared<Hardware>(f)));
    }
    runTask(data->addAll(values));
    runTask(data->close());
}

} // namespace lyra::bench
