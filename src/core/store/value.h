#pragma once
// The values a box holds and the keys it orders them by.

#include <QMetaType>
#include <QString>

#include <memory>
#include <stdexcept>
#include <variant>

namespace lyra::store {

// Base of every record class that a registered codec can store.
class Record {
public:
    virtual ~Record() = default;
    virtual QString toString() const = 0;
};

using RecordPtr = std::shared_ptr<Record>;

// null, integer, text, record. A box hands out its own record objects.
using Value = std::variant<std::monostate, qint64, QString, RecordPtr>;

// The variant order is the key order: every integer key before every text key;
// integers ascend numerically, texts by UTF-16 code unit.
using Key = std::variant<quint32, QString>;

// Every failure of the store (open, codec registry, file work, decoding).
class StoreError : public std::runtime_error {
public:
    using runtime_error::runtime_error;
};

// Text of a key for messages and dumps: "5" or "\"name\"".
QString keyText(const Key &key);

} // namespace lyra::store

Q_DECLARE_METATYPE(lyra::store::Key)
