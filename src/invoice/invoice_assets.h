#pragma once
// The five resources of the invoice-offer, read from the asset files.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace lyra::invoice {

struct InvoiceAssets {
    QByteArray regularFont;
    QByteArray boldFont;
    QByteArray logoSvg;
    QImage stamp;
    QImage signature;
    // Font families the two fonts were registered under.
    QString regularFamily;
    QString boldFamily;

    // Relative paths inside the asset folder, in loading order.
    static const char *const kRegularFontPath;
    static const char *const kBoldFontPath;
    static const char *const kLogoPath;
    static const char *const kStampPath;
    static const char *const kSignaturePath;
};

// Reads the regular font, the bold font, the logo, the stamp and the
// signature from `assetsDir`, in this order, and registers the fonts. Throws
// InvoiceError naming the first file that is missing or does not parse.
// Needs a QGuiApplication (font database).
InvoiceAssets loadInvoiceAssets(const QString &assetsDir);

} // namespace lyra::invoice
