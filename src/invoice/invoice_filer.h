#pragma once
// Where an issued invoice is filed: the storage-backed filer checks and puts
// objects under "invoices/"; tests hand in a fake one.

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>

namespace lyra::invoice {
struct InvoiceFiler {
    std::function<QCoro::Task<bool>(QString fileName)> exists;
    std::function<QCoro::Task<QString>(QByteArray pdf, QString fileName)> upload;
};
} // namespace lyra::invoice
