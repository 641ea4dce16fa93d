// lyra invoice render ORDER.json OUT.pdf: lays out an invoice-offer without
// filing it. ORDER.json holds the ten document texts under their names and,
// optionally, "invoiceNumber" (then the output is the same on every run).

#include "command.h"

#include "cloud/settings.h"
#include "invoice/assets.h"
#include "invoice/invoice_arguments.h"
#include "invoice/invoice_assets.h"
#include "invoice/invoice_document.h"
#include "invoice/invoice_error.h"
#include "invoice/invoice_number.h"
#include "invoice/pdf/pdf_writer.h"

#include <QDate>
#include <QFile>
#include <QGuiApplication>
#include <QHashFunctions>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace lyra::cli {
namespace {

// A number as JSON number or as a text of digits, nine digits long.
bool readInvoiceNumber(const QJsonValue &value, qint64 *number)
{
    qint64 n = -1;
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (d == double(qint64(d)))
            n = qint64(d);
    } else if (value.isString()) {
        bool ok = false;
        n = value.toString().toLongLong(&ok);
        if (!ok)
            n = -1;
    }
    if (n < 100000000 || n > 999999999)
        return false;
    *number = n;
    return true;
}

int render(const QStringList &args)
{
    if (args.size() != 3 || args[0] != QLatin1String("render")) {
        err(QStringLiteral("usage: lyra invoice render ORDER.json OUT.pdf"));
        return Usage;
    }

    QFile file(args[1]);
    if (!file.open(QIODevice::ReadOnly)) {
        err(QStringLiteral("%1: %2").arg(args[1], file.errorString()));
        return BadInput;
    }
    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!json.isObject()) {
        err(QStringLiteral("%1: %2").arg(args[1], json.isNull() ? parseError.errorString()
                                                                 : QStringLiteral("not a JSON object")));
        return BadInput;
    }
    const QJsonObject order = json.object();
    invoice::InvoiceArguments invoiceArgs;
    QString error;
    if (!invoice::InvoiceArguments::fromJson(order, &invoiceArgs, &error)) {
        err(QStringLiteral("%1: %2").arg(args[1], error));
        return BadInput;
    }
    qint64 number = 0;
    const bool fixed = order.contains(QLatin1String("invoiceNumber"));
    if (fixed && !readInvoiceNumber(order.value(QLatin1String("invoiceNumber")), &number)) {
        err(QStringLiteral("%1: invoiceNumber: not a nine-digit number").arg(args[1]));
        return BadInput;
    }
    if (!fixed)
        number = invoice::drawInvoiceNumber();

    // Fonts and painting need the GUI application object; the tool's start
    // creates one for this command.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        err(QStringLiteral("invoice render: no GUI application object to draw with"));
        return Usage;
    }

    // The PDF writer orders the embedded fonts by hash; with a fixed number
    // the bytes must repeat, so this run hashes deterministically (every hash
    // keeps the seed it was made with, so earlier ones are unaffected).
    if (fixed)
        QHashSeed::setDeterministicGlobalSeed();

    Settings settings = Settings::defaults();
    settings.readIni();
    QByteArray pdf;
    try {
        const invoice::InvoiceAssets assets = invoice::loadInvoiceAssets(invoice::assetsDirectory());
        pdf = invoice::renderInvoicePdf(invoiceArgs, number, assets, settings.webAddress);
    } catch (const invoice::InvoiceError &e) {
        err(QString::fromStdString(e.what()));
        return BadInput;
    }
    if (fixed) {
        // The issue date stands in for the clock, so the bytes repeat.
        QDate date = QDate::fromString(invoiceArgs.dateText, QStringLiteral("dd.MM.yyyy"));
        if (!date.isValid())
            date = QDate(2000, 1, 1);
        pdf::setCreationDate(pdf, QDateTime(date, QTime(0, 0), Qt::UTC));
    }

    QSaveFile target(args[2]);
    if (!target.open(QIODevice::WriteOnly) || target.write(pdf) != pdf.size() || !target.commit()) {
        err(QStringLiteral("%1: %2").arg(args[2], target.errorString()));
        return BadInput;
    }
    out(invoice::invoiceFileName(number));
    return Done;
}

const CommandRegistration reg(QStringLiteral("invoice"), QStringLiteral("invoice render ORDER.json OUT.pdf"), render);

} // namespace
} // namespace lyra::cli
