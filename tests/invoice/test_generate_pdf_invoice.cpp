// Issuing: the number, the assets read before anything is filed, the file
// name, and never filing over an invoice already stored.

#include "coro_test.h"
#include "pdf_reader.h"

#include "invoice/assets.h"
#include "invoice/invoice_assets.h"
#include "invoice/invoice_error.h"
#include "invoice/payment_document.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace lyra::invoice;

namespace {

// A filer that remembers every call; `taken` says which names exist.
struct FakeFiler {
    // Names passed to the existence check, in call order, whether or not they were reported taken.
    QStringList asked;
    // Names actually uploaded. It stays empty when the upload throws, since the throw comes before
    // the append.
    QStringList uploaded;
    // Bytes of the last upload, which the tests read back through PdfReader.
    QByteArray pdf;
    // Decides each existence answer. The default reports every name free, so a single check is
    // enough.
    std::function<bool(const QString &)> taken = [](const QString &) { return false; };
    // When non-empty, the upload throws std::runtime_error with this text instead of storing
    // anything.
    QString failUpload;

    // Both lambdas capture this, so the FakeFiler must outlive the task; each test keeps it as a
    // local until runTask returns. The first callback is the existence check, and the second is
    // the upload, which returns an address built from the file name.
    InvoiceFiler filer()
    {
        return {
            [this](QString fileName) -> QCoro::Task<bool> {
                asked << fileName;
                co_return taken(fileName);
            },
            [this](QByteArray bytes, QString fileName) -> QCoro::Task<QString> {
                if (!failUpload.isEmpty())
                    throw std::runtime_error(failUpload.toStdString());
                uploaded << fileName;
                pdf = bytes;
                co_return QStringLiteral("https://storage.example/invoices/") + fileName + QStringLiteral(".pdf");
            },
        };
    }
};

// Issues an invoice with fixed arguments and a single six-field cart row. Only the item name
// varies, so a test can make the row too large to lay out.
QCoro::Task<QString> issue(FakeFiler &fake, const QString &assetsDir,
                           QString name = QStringLiteral("Розетка"))
{
    return generatePdfInvoice(QStringLiteral("–2%"), QStringLiteral("ИП Петров, ИНН 7701234567, г. Тверь, тел: 1"),
                              QStringLiteral("Самовывоз г.Москва 1я ул.Складская д.4"), QStringLiteral("0,00"),
                              QStringLiteral("2 450,00"), QStringLiteral("408,33"),
                              QStringLiteral("Две тысячи четыреста пятьдесят рублей 00 копеек"),
                              QStringLiteral("05.03.2024"),
                              {{QStringLiteral("1"), name, QStringLiteral("2 шт"),
                                QStringLiteral("1 250,00"), QStringLiteral("2 500,00"), QStringLiteral("5 дней")}},
                              QStringLiteral("1"), fake.filer(), assetsDir, QStringLiteral("www.lyra-energo.ru"));
}

// Accepts a file name whose number has nine digits without a leading zero. It captures the digits
// so the tests can look for them in the PDF.
const QRegularExpression kFileName(QStringLiteral("^Счет ГКП1-([1-9][0-9]{8})$"));

} // namespace

class TestGeneratePdfInvoice : public QObject {
    Q_OBJECT

private slots:
    void filesUnderItsNumber()
    {
        FakeFiler fake;
        const QString address = runTask(issue(fake, assetsDirectory()));
        QCOMPARE(fake.uploaded.size(), 1);
        const auto match = kFileName.match(fake.uploaded[0]);
        QVERIFY2(match.hasMatch(), qPrintable(fake.uploaded[0]));
        // Equal lists mean exactly one existence check was made, for the very name that was then
        // uploaded.
        QCOMPARE(fake.asked, fake.uploaded);
        QCOMPARE(address, QStringLiteral("https://storage.example/invoices/") + fake.uploaded[0] + QStringLiteral(".pdf"));
        // The document carries the number of its file name.
        PdfReader pdf(fake.pdf);
        QVERIFY(pdf.isValid());
        const QString number = match.captured(1);
        QVERIFY(pdf.text(0).contains(QStringLiteral("Счет-оферта №ГКП1-") + number + QStringLiteral(" от 05.03.2024")));
        QVERIFY(pdf.text(0).contains(QStringLiteral("Оплата по заказу клиента №ГКП1-") + number));
    }

    void takenNumberIsDrawnAgain()
    {
        FakeFiler fake;
        int calls = 0;
        // The first two checks report taken and the third reports free, so three names are asked
        // and only the last is filed.
        fake.taken = [&](const QString &) { return ++calls <= 2; };
        runTask(issue(fake, assetsDirectory()));
        QCOMPARE(fake.asked.size(), 3);
        QCOMPARE(fake.uploaded, QStringList{fake.asked.last()});
        const QString number = kFileName.match(fake.uploaded[0]).captured(1);
        PdfReader pdf(fake.pdf);
        QVERIFY(pdf.text(0).contains(QStringLiteral("№ГКП1-") + number));
        for (int i = 0; i < 2; ++i) {
            const QString taken = kFileName.match(fake.asked[i]).captured(1);
            // A later draw can repeat an earlier number, and then that number is also the filed
            // one and rightly appears. So only numbers that differ are checked absent.
            if (taken != number)
                QVERIFY2(!pdf.text(0).contains(taken), "the document carries a taken number");
        }
    }

    void givesUpWhenEveryNumberIsTaken()
    {
        FakeFiler fake;
        // Every check reports taken, so issuing must stop after kInvoiceNumberAttempts asks with
        // an InvoiceError and no upload.
        fake.taken = [](const QString &) { return true; };
        QVERIFY_THROWS_EXCEPTION(InvoiceError, runTask(issue(fake, assetsDirectory())));
        QCOMPARE(fake.asked.size(), kInvoiceNumberAttempts);
        QVERIFY(fake.uploaded.isEmpty());
    }

    void layoutFailureFilesNothing()
    {
        // Laid out off the UI thread; its error must still arrive here.
        FakeFiler fake;
        try {
            // 3000 repeats of a 13-character word give a 39000-character name, far more than a
            // page can hold.
            runTask(issue(fake, assetsDirectory(), QStringLiteral("наименование ").repeated(3000)));
            QFAIL("no error");
        } catch (const InvoiceError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("does not fit")), e.what());
        }
        QVERIFY(fake.uploaded.isEmpty());
    }

    void uploadFailureIsPassedOn()
    {
        FakeFiler fake;
        // The filer's own exception must reach the caller with its message unchanged.
        fake.failUpload = QStringLiteral("storage/unauthorized");
        try {
            runTask(issue(fake, assetsDirectory()));
            QFAIL("no error");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("storage/unauthorized"));
        }
    }

    // Each row names one asset path relative to the assets directory and what replaces it. Empty
    // content leaves the file out entirely; other content writes bytes of the wrong kind in its
    // place.
    void brokenAssetFailsBeforeFiling_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content"); // empty: the file is missing
        QTest::addRow("regular font missing") << "fonts/arial.ttf" << QByteArray();
        QTest::addRow("bold font not a font") << "fonts/arial_bold.ttf" << QByteArray("not a font");
        QTest::addRow("logo not SVG") << "logo/GK_LYRA_ENERGY.svg" << QByteArray("<svg");
        QTest::addRow("stamp missing") << "images/pechat.png" << QByteArray();
        QTest::addRow("signature not PNG") << "images/podpis.png" << QByteArray("GIF89a");
    }

    void brokenAssetFailsBeforeFiling()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QDir source(assetsDirectory());
        // Builds a private assets directory holding copies of all five asset files except the one
        // under test. It creates subdirectories first, since QFile::copy does not create them.
        for (const char *path : {InvoiceAssets::kRegularFontPath, InvoiceAssets::kBoldFontPath, InvoiceAssets::kLogoPath,
                                 InvoiceAssets::kStampPath, InvoiceAssets::kSignaturePath}) {
            const QString relative = QString::fromLatin1(path);
            QDir(dir.path()).mkpath(QFileInfo(relative).path());
            if (relative != file)
                QVERIFY(QFile::copy(source.filePath(relative), dir.filePath(relative)));
        }
        // The broken file was not copied, so this writes it fresh with the bad content.
        if (!content.isEmpty()) {
            QFile broken(dir.filePath(file));
            QVERIFY(broken.open(QIODevice::WriteOnly));
            broken.write(content);
        }
        FakeFiler fake;
        try {
            runTask(issue(fake, dir.path()));
            QFAIL("no error");
        } catch (const InvoiceError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(file), e.what());
        }
        // No existence check was made either, so the assets must be read and rejected before any
        // number is drawn.
        QVERIFY(fake.asked.isEmpty());
        QVERIFY(fake.uploaded.isEmpty());
    }
};

QTEST_MAIN(TestGeneratePdfInvoice)
#include "test_generate_pdf_invoice.moc"
