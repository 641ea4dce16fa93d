#pragma once
// The box store: the box directory, the codec registry and the open boxes.
// One process-wide instance serves the program; tests may make their own.
// All calls come from the UI thread.

#include "core/store/box.h"
#include "core/store/codec_table.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <memory>
#include <typeindex>
#include <vector>

namespace lyra::store {

class BoxStore {
public:
    BoxStore();
    ~BoxStore();
    BoxStore(const BoxStore &) = delete;
    BoxStore &operator=(const BoxStore &) = delete;

    static BoxStore &instance();

    // Sets the box directory; it is created when the first box opens.
    void initialise(const QString &directory);
    QString directory() const { return m_directory; }

    bool isCodecRegistered(int typeId) const;
    // Throws StoreError for an id outside 0..223, a taken id, or a record
    // class that already has a codec.
    void registerCodec(std::shared_ptr<RecordCodec> codec);
    const CodecTable &codecs() const { return m_codecs; }

    // Opens the box (case-insensitive name) or returns it when open; opens of
    // one name that overlap share one open. Throws StoreError when no
    // directory was set, the box is locked by another process, the file
    // cannot be read or written, a frame cannot be decoded, or the box is
    // open for another record class.
    QCoro::Task<Box *> openBox(const QString &name, std::type_index recordType);
    template<class T>
    QCoro::Task<Box *> openBox(const QString &name) { return openBox(name, typeid(T)); }

    // An open box; throws StoreError when it is not open or holds another class.
    Box *box(const QString &name, std::type_index recordType) const;
    template<class T>
    Box *box(const QString &name) const { return box(name, typeid(T)); }
    bool isOpen(const QString &name) const;

    // D/N.vesk, D/N.lock and D/N.veskc for a lower-cased box name N.
    QString boxFilePath(const QString &lowerName) const;
    QString lockFilePath(const QString &lowerName) const;
    QString compactionFilePath(const QString &lowerName) const;

private:
    friend class Box;
    struct PendingOpen;

    QCoro::Task<Box *> openNew(QString lowerName, std::type_index recordType,
                               std::shared_ptr<PendingOpen> pending);
    void boxClosed(Box *box);

    QString m_directory;
    CodecTable m_codecs;
    QHash<QString, Box *> m_open;
    QHash<QString, std::shared_ptr<PendingOpen>> m_opening;
    std::vector<std::unique_ptr<Box>> m_boxes; // every box ever opened, closed ones included
};

} // namespace lyra::store
