#pragma once
// The catalogue operations: replace the box "data" with a downloaded price
// list, and search it by full name.

#include "core/models/hardware.h"
#include "core/store/box.h"
#include "core/store/box_store.h"
#include "core/utilities/csv_reader.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

namespace lyra {

// A price list that parses but cannot become a catalogue (a short row, no
// data rows).
class CatalogueError : public std::runtime_error {
public:
    using runtime_error::runtime_error;
};

// Stateless: every operation works on the box "data" of the store it was
// given. The tasks hold no pointer to the DataBaseModel itself.
class DataBaseModel {
public:
    static constexpr const char *boxName = "data";

    // The price list's bytes (the network part, which lives outside the core).
    using NetworkData = std::function<QCoro::Task<QByteArray>()>;

    explicit DataBaseModel(store::BoxStore &store = store::BoxStore::instance());

    // The records whose nameFull, lower-cased, contains the lower-cased query,
    // in box order: the box's own objects in a new list. Opens the box (and
    // registers HardwareAdapter under 0) when needed.
    QCoro::Task<QList<std::shared_ptr<Hardware>>> containsItems(QString query) const;

    // Fetches the price list through getNetworkData, parses it (strict UTF-8,
    // the CSV dialect, 16 cells a row) and only then replaces the box's
    // contents: clear, compact, one addAll. Returns the first record's text
    // form. Any failure before the clear leaves the box untouched.
    QCoro::Task<QString> downloadDatabase(NetworkData getNetworkData) const;

    // The steps of the download that need no box, on any thread.
    // Checks (strict UTF-8) and parses a whole price list, header row
    // included; the cells are decoded only when the records are built.
    static CsvReader::Utf8Rows parsePriceList(const QByteArray &bytes);
    // One Hardware per row after the header, from cells 0..15 (later cells
    // ignored). Throws CatalogueError for a row with fewer than 16 cells.
    static QList<store::Value> buildRecords(const CsvReader::Utf8Rows &rows);

private:
    static QCoro::Task<store::Box *> openData(store::BoxStore *store);
    static QCoro::Task<QList<std::shared_ptr<Hardware>>> containsItemsIn(store::BoxStore *store, QString query);
    static QCoro::Task<QString> downloadDatabaseIn(store::BoxStore *store, NetworkData getNetworkData);

    store::BoxStore *m_store;
};

} // namespace lyra
