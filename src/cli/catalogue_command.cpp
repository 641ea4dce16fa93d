// lyra catalogue sync --supplier URL [--documents-dir DIR]
// lyra catalogue search [--documents-dir DIR] QUERY
#include "cli/command.h"
#include "cloud/catalogue_refresh.h"
#include "cloud/cloud_errors.h"
#include "cloud/settings.h"
#include "core/models/data_base_model.h"
#include "core/store/box_store.h"

#include <QCommandLineParser>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QNetworkAccessManager>

#include <exception>
#include <optional>

namespace lyra::cli {
namespace {

const QString usageText = QStringLiteral("usage: lyra catalogue sync --supplier URL [--documents-dir DIR]\n"
                                         "       lyra catalogue search [--documents-dir DIR] QUERY");

// Runs a task to its end on a local event loop; its failure comes back as an
// exception_ptr.
template<class T>
std::exception_ptr runToEnd(QCoro::Task<T> task, std::optional<T> &result)
{
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    auto wrapper = [&]() -> QCoro::Task<> {
        try {
            result.emplace(co_await task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    QCoro::Task<> running = wrapper();
    if (!done)
        loop.exec();
    return error;
}

// Exit status and stderr text of a failure.
int report(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const NetworkError &e) {
        err(QString::fromUtf8(e.what()));
        return Network;
    } catch (const TimeoutError &e) {
        err(QString::fromUtf8(e.what()));
        return Network;
    } catch (const CloudError &e) {
        // A status other than 200, or an answer off the protocol.
        err(QString::fromUtf8(e.what()));
        return Refused;
    } catch (const std::exception &e) {
        // The price list or the box: CSV, UTF-8, short rows, a locked box.
        err(QString::fromUtf8(e.what()));
        return BadInput;
    }
}

int catalogueCommand(const QStringList &args)
{
    if (args.isEmpty() || (args[0] != QLatin1String("sync") && args[0] != QLatin1String("search"))) {
        err(usageText);
        return Usage;
    }
    const bool sync = args[0] == QLatin1String("sync");
    QCommandLineParser parser;
    Settings::addOptions(parser);
    if (!parser.parse(QStringList{QStringLiteral("lyra")} + args.mid(1))) {
        err(parser.errorText());
        err(usageText);
        return Usage;
    }
    const QStringList positional = parser.positionalArguments();
    if (sync ? (!positional.isEmpty() || !parser.isSet(QStringLiteral("supplier"))) : positional.size() != 1) {
        err(usageText);
        return Usage;
    }
    QString problem;
    const Settings settings = Settings::load(parser, &problem);
    if (!problem.isEmpty()) {
        err(problem);
        return Usage;
    }
    // The product's debug lines stay out of a script's way unless asked for
    // (QT_LOGGING_RULES still wins).
    QLoggingCategory::setFilterRules(QStringLiteral("lyra.debug=false\nlyra.*.debug=false"));

    store::BoxStore &boxes = store::BoxStore::instance();
    boxes.initialise(settings.boxDirectory());
    const DataBaseModel model(boxes);

    if (!sync) {
        std::optional<QList<std::shared_ptr<Hardware>>> found;
        if (const std::exception_ptr error = runToEnd(model.containsItems(positional[0]), found))
            return report(error);
        for (const auto &item : *found)
            out(item->nameFull());
        return Done;
    }

    // As the catalogue screen does: the stored list is the empty search.
    std::optional<QList<std::shared_ptr<Hardware>>> items;
    if (const std::exception_ptr error = runToEnd(model.containsItems(QString()), items))
        return report(error);
    QNetworkAccessManager nam;
    CatalogueRefresh refresh(&nam, settings.supplierUrl, boxes);
    const QList<std::shared_ptr<Hardware>> current = *items;
    std::optional<CatalogueRefresh::Outcome> outcome;
    if (const std::exception_ptr error = runToEnd(refresh.check([current] { return current; }), outcome))
        return report(error);
    if (*outcome == CatalogueRefresh::Outcome::Current) {
        out(QStringLiteral("current"));
    } else {
        const qsizetype count = boxes.box<Hardware>(QString::fromLatin1(DataBaseModel::boxName))->length();
        out(QStringLiteral("downloaded %1 items").arg(count));
    }
    return Done;
}

CommandRegistration reg(QStringLiteral("catalogue"),
                        QStringLiteral("catalogue sync --supplier URL [--documents-dir DIR]\n"
                                       "catalogue search [--documents-dir DIR] QUERY"),
                        catalogueCommand);

} // namespace
} // namespace lyra::cli
