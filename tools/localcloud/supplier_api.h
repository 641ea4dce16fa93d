#pragma once
// The supplier's two endpoints: the date of the current price list and the
// price list itself, both from the data folder.

#include "cloud_store.h"
#include "http_message.h"

namespace lyra::localcloud {

class SupplierApi {
public:
    explicit SupplierApi(CloudStore &store);

    // Answers GET /air-custom-php/air-proverka-file.php?data and the price list's path.
    std::optional<HttpResponse> handle(const HttpRequest &request);
    // Makes `csv` the current price list with its date.
    bool publish(const QByteArray &csv, const QString &date, QString *error);
    bool hasPriceList();

private:
    QString priceListPath() const;

    CloudStore &m_store;
};

} // namespace lyra::localcloud
