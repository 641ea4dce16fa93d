// Any bytes as a box file: opening must load, repair or fail with an error;
// never crash or hang. A box that opened must open again unchanged (the
// repair is complete the first time) and take a write.

#include "core/models/cart_item.h"
#include "core/models/cart_item_adapter.h"
#include "core/models/hardware_adapter.h"
#include "core/store/box.h"
#include "core/store/box_loader.h"
#include "core/store/box_store.h"
#include "core/utilities/run_to_end.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <optional>
#include <type_traits>

using namespace lyra;

namespace {

std::unique_ptr<store::BoxStore> newStore(const QString &directory)
{
    auto store = std::make_unique<store::BoxStore>();
    store->initialise(directory);
    store->registerCodec(std::make_shared<HardwareAdapter>());
    store->registerCodec(std::make_shared<CartItemAdapter>());
    return store;
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_box_load";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    static QTemporaryDir *dir = new QTemporaryDir();
    Q_UNUSED(app);

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = dir->filePath(QStringLiteral("fuzz.vesk"));
    {
        QFile file(path);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        check(file.write(bytes) == bytes.size());
    }

    auto store = newStore(dir->path());
    store::Box *box = nullptr;
    try {
        box = runToEnd(store->openBox<CartItem>(QStringLiteral("fuzz")));
    } catch (const store::StoreError &) {
        // Failing is allowed; the file must then be as it was.
        QFile file(path);
        check(file.open(QIODevice::ReadOnly));
        check(file.readAll() == bytes);
        return 0;
    }
    const qsizetype length = box->length();
    QByteArray kept;
    {
        QFile file(path);
        check(file.open(QIODevice::ReadOnly));
        kept = file.readAll();
    }
    // A repair only ever cuts the tail.
    check(kept.size() == box->writeOffset());
    check(bytes.startsWith(kept));
    runToEnd(box->close());

    store = newStore(dir->path());
    box = runToEnd(store->openBox<CartItem>(QStringLiteral("fuzz")));
    check(box->length() == length);
    check(QFileInfo(path).size() == kept.size());
    const quint32 key = runToEnd(box->add(qint64(1)));
    check(box->indexOf(key) >= 0);
    runToEnd(box->compact());
    runToEnd(box->close());
    return 0;
}
