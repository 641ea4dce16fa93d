/*
 * Serves a price list over two fixed GET paths and lets the caller publish a new one. publish
 * first writes the CSV to a file in the store's data folder, then records its date as store
 * metadata under "supplier_date". handle reads both back: the date path returns a compact JSON
 * object and the list path returns the file's bytes. hasPriceList needs both the metadata and the
 * file, because a failed date write can leave a new file without its date.
 */
#include "supplier_api.h"

#include "service_errors.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

namespace lyra::localcloud {

SupplierApi::SupplierApi(CloudStore &store) : m_store(store)
{
}

QString SupplierApi::priceListPath() const
{
    return m_store.dataDir() + QStringLiteral("/price_dealer.csv");
}

bool SupplierApi::hasPriceList()
{
    return m_store.meta("supplier_date").has_value() && QFile::exists(priceListPath());
}

// nullopt means the request is neither of the two paths. A matching path with any method other
// than GET gets 405 instead.
std::optional<HttpResponse> SupplierApi::handle(const HttpRequest &request)
{
    const QStringList &s = request.segments;
    const bool isDate = s == QStringList{"air-custom-php", "air-proverka-file.php"};
    const bool isList = s == QStringList{"wp-content", "uploads", "wpallimport", "files", "price_dealer.csv"};
    if (!isDate && !isList)
        return std::nullopt;
    if (request.method != "GET")
        return HttpResponse::bytes(405, "text/plain; charset=utf-8", "Method Not Allowed\n");
    if (isDate) {
        const auto date = m_store.meta("supplier_date");
        if (!date)
            return HttpResponse::bytes(404, "text/plain; charset=utf-8", "No price list published\n");
        // A stored date d is decoded as UTF-8 and comes back as {"data":"d"}, with no whitespace.
        return HttpResponse::bytes(200, "application/json; charset=utf-8",
                                   QJsonDocument(QJsonObject{{"data", QString::fromUtf8(*date)}})
                                       .toJson(QJsonDocument::Compact));
    }
    // The file is read whole without looking at the metadata. A missing or unreadable file gives
    // the same 404 as a missing date.
    QFile file(priceListPath());
    if (!file.open(QIODevice::ReadOnly))
        return HttpResponse::bytes(404, "text/plain; charset=utf-8", "No price list published\n");
    return HttpResponse::bytes(200, "text/csv; charset=utf-8", file.readAll());
}

bool SupplierApi::publish(const QByteArray &csv, const QString &date, QString *error)
{
    // QSaveFile writes to a temporary file and replaces the list only on commit, so a failed or
    // short write leaves the previous list in place. error is dereferenced on any failure, so it
    // must point to a string.
    QSaveFile file(priceListPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit()) {
        *error = QStringLiteral("cannot write %1").arg(priceListPath());
        return false;
    }
    // The date is set only after the file is committed. If this step fails, the new file is
    // already live while the stored date stays as it was.
    if (!m_store.setMeta("supplier_date", date.toUtf8())) {
        *error = QStringLiteral("cannot store the date");
        return false;
    }
    return true;
}

} // namespace lyra::localcloud
