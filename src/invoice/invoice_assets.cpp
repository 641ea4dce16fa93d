/*
 * Loads the invoice's two fonts, logo and two images from an asset folder. Each file is read from
 * its fixed relative path and checked for its format, and the first file that cannot be read or is
 * malformed throws InvoiceError naming its path and the reason. The fonts are also registered with
 * the font database, and registerFont's cache is shared by every call in the run.
 */
#include "invoice/invoice_assets.h"

#include "invoice/invoice_error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QRawFont>
#include <QSvgRenderer>

namespace lyra::invoice {

const char *const InvoiceAssets::kRegularFontPath = "fonts/arial.ttf";
const char *const InvoiceAssets::kBoldFontPath = "fonts/arial_bold.ttf";
const char *const InvoiceAssets::kLogoPath = "logo/GK_LYRA_ENERGY.svg";
const char *const InvoiceAssets::kStampPath = "images/pechat.png";
const char *const InvoiceAssets::kSignaturePath = "images/podpis.png";

namespace {

[[noreturn]] void fail(const QString &path, const QString &reason)
{
    // Messages read "assets/<path>: <reason>", with the path relative to the asset folder.
    throw InvoiceError(QStringLiteral("assets/%1: %2").arg(path, reason).toStdString());
}

QByteArray readAsset(const QDir &dir, const char *relative)
{
    const QString path = QString::fromLatin1(relative);
    QFile file(dir.filePath(path));
    if (!file.open(QIODevice::ReadOnly))
        fail(path, file.errorString());
    return file.readAll();
}

// The font database keeps what it is given for the whole run, so each
// distinct font file is registered once however many invoices are made.
QString registerFont(const QByteArray &data, const char *relative)
{
    static QHash<QByteArray, QString> families;
    // The key is the SHA-256 of the bytes, so the same file from another folder reuses its family,
    // and different bytes at the same path are registered again.
    const QByteArray key = QCryptographicHash::hash(data, QCryptographicHash::Sha256);
    if (auto it = families.constFind(key); it != families.constEnd())
        return *it;
    const int id = QFontDatabase::addApplicationFontFromData(data);
    // A failed add gives a negative id, and a font without families gives an empty name; both end
    // in fail.
    const QString family = id < 0 ? QString() : QFontDatabase::applicationFontFamilies(id).value(0);
    if (family.isEmpty())
        fail(QString::fromLatin1(relative), QStringLiteral("not a TrueType font"));
    families.insert(key, family);
    return family;
}

QImage readPng(const QDir &dir, const char *relative)
{
    QImage image = QImage::fromData(readAsset(dir, relative), "PNG");
    if (image.isNull())
        fail(QString::fromLatin1(relative), QStringLiteral("not a PNG image"));
    return image;
}

} // namespace

InvoiceAssets loadInvoiceAssets(const QString &assetsDir)
{
    const QDir dir(assetsDir);
    InvoiceAssets assets;
    // The order of the steps sets which failure is reported first: regular font, bold font, logo,
    // stamp, then signature.
    assets.regularFont = readAsset(dir, InvoiceAssets::kRegularFontPath);
    assets.regularFamily = registerFont(assets.regularFont, InvoiceAssets::kRegularFontPath);
    assets.boldFont = readAsset(dir, InvoiceAssets::kBoldFontPath);
    assets.boldFamily = registerFont(assets.boldFont, InvoiceAssets::kBoldFontPath);
    assets.logoSvg = readAsset(dir, InvoiceAssets::kLogoPath);
    // The renderer is built only to check the drawing; assets keeps the bytes.
    if (!QSvgRenderer(assets.logoSvg).isValid())
        fail(QString::fromLatin1(InvoiceAssets::kLogoPath), QStringLiteral("not an SVG drawing"));
    assets.stamp = readPng(dir, InvoiceAssets::kStampPath);
    assets.signature = readPng(dir, InvoiceAssets::kSignaturePath);
    return assets;
}

} // namespace lyra::invoice
