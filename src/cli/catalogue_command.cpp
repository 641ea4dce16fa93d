// lyra catalogue sync --supplier URL [--documents-dir DIR]
// lyra catalogue search [--documents-dir DIR] QUERY
#include "cli/command.h"
#include "cloud/catalogue_refresh.h"
#include "cloud/cloud_errors.h"
#include "cloud/settings.h"
#include "core/models/data_base_model.h"
#include "core/store/box_store.h"
#include "core/utilities/run_to_end.h"

#include <QCommandLineParser>
#include <QLoggingCategory>
#include <QNetworkAccessManager>

#include <exception>

namespace lyra::cli {
namespace {

const QString usageText = QStringLiteral("usage: lyra catalogue sync --supplier URL [--documents-dir DIR]\n"
                                         "       lyra catalogue search [--documents-dir DIR] QUERY");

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

    try {
        if (!sync) {
            for (const auto &item : runToEnd(model.containsItems(positional[0])))
                out(item->nameFull());
            return Done;
        }

        // As the catalogue screen does: the stored list is the empty search.
        const QList<std::shared_ptr<Hardware>> current = runToEnd(model.containsItems(QString()));
        QNetworkAccessManager nam;
        CatalogueRefresh refresh(&nam, settings.supplierUrl, boxes);
        if (runToEnd(refresh.check([current] { return current; })) == CatalogueRefresh::Outcome::Current) {
            out(QStringLiteral("current"));
        } else {
            const qsizetype count = boxes.box<Hardware>(QString::fromLatin1(DataBaseModel::boxName))->length();
            out(QStringLiteral("downloaded %1 items").arg(count));
        }
    } catch (...) {
        return report(std::current_exception());
    }
    return Done;
}

CommandRegistration reg(QStringLiteral("catalogue"),
                        QStringLiteral("catalogue sync --supplier URL [--documents-dir DIR]\n"
                                       "catalogue search [--documents-dir DIR] QUERY"),
                        catalogueCommand);

} // namespace
} // namespace lyra::cli
