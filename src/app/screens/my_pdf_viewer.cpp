/*
 * Backs the invoice viewer screen. An address set from QML starts a download only once the
 * component is complete; the downloaded bytes are written to a temporary PDF file, and that file's
 * local URL becomes documentSource. Each load takes a new generation number, so only the newest
 * download's result is applied. A QPointer stops a suspended coroutine from touching an object
 * that has been destroyed. Deletion runs as its own coroutine, guarded by the deleting flag, and
 * reports through deleted() or deleteFailed().
 */
#include "screens/my_pdf_viewer.h"

#include "core/utilities/debug_log.h"

#include <QDir>
#include <QPointer>

namespace lyra {

// Uses the program's current InvoiceServices through the other constructor.
MyPDFViewerState::MyPDFViewerState(QObject *parent)
    : MyPDFViewerState(InvoiceServices::current(), parent)
{
}

MyPDFViewerState::MyPDFViewerState(const InvoiceServices &services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{
}

MyPDFViewerState::~MyPDFViewerState() = default;

void MyPDFViewerState::setAddress(const QString &address)
{
    // An equal address emits nothing and does not start a second download of the same file.
    if (m_address == address)
        return;
    m_address = address;
    emit addressChanged();
    // Before componentComplete the address is only stored, so the first download uses whatever
    // address QML set during creation.
    if (m_complete)
        startLoad();
}

void MyPDFViewerState::setShownName(const QString &name)
{
    if (m_shownName == name)
        return;
    m_shownName = name;
    emit shownNameChanged();
}

void MyPDFViewerState::componentComplete()
{
    m_complete = true;
    startLoad();
}

void MyPDFViewerState::startLoad()
{
    // The task is not awaited; its outcome reaches QML only through the state fields and
    // loadingChanged.
    QCoro::Task<> load = loadData(m_address);
    Q_UNUSED(load);
}

QCoro::Task<> MyPDFViewerState::loadData(QString address)
{
    // If load A takes 1 and a new address starts load B with 2, then A's result finds m_generation
    // == 2 ≠ 1 when it arrives and is dropped.
    const quint64 generation = ++m_generation;
    QPointer<MyPDFViewerState> self(this);
    // The signal fires only if something visible changes; the initial state (loading, no error)
    // makes the first load emit nothing here.
    if (!m_loading || !m_errorText.isEmpty()) {
        m_loading = true;
        m_errorText.clear();
        emit loadingChanged();
    }
    QByteArray bytes;
    try {
        // A missing download call takes the same error path as a failed download.
        if (!m_services.download)
            throw DownloadError("no download service");
        bytes = co_await m_services.download(QUrl(address));
    } catch (const std::exception &error) {
        // Checked before any member is touched, because the viewer may be gone or a newer load may
        // own the state.
        if (!self || self->m_generation != generation)
            co_return;
        qCWarning(lcApp) << "invoice not downloaded:" << error.what();
        m_loading = false;
        m_errorText = QStringLiteral("Не удалось загрузить счет");
        emit loadingChanged();
        co_return;
    }
    if (!self || m_generation != generation)
        co_return;

    // The PDF view reads files, so the bytes go to a private temporary file
    // that lives as long as the viewer.
    auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/lyra-invoice-XXXXXX.pdf"));
    // A failed open, a short write or a failed flush all count as failure, so the view is never
    // pointed at a partial file.
    if (!file->open() || file->write(bytes) != bytes.size() || !file->flush()) {
        qCWarning(lcApp) << "invoice not kept for the view:" << file->errorString();
        m_loading = false;
        m_errorText = QStringLiteral("Не удалось загрузить счет");
        emit loadingChanged();
        co_return;
    }
    m_bytes = bytes;
    // Replacing m_file destroys the previous temporary file, which QTemporaryFile removes by
    // default.
    m_file = std::move(file);
    // documentSource has no signal of its own; QML learns of it through the loadingChanged emitted
    // below.
    m_documentSource = QUrl::fromLocalFile(m_file->fileName());
    m_loading = false;
    emit loadingChanged();
}

void MyPDFViewerState::retry()
{
    // Starts a fresh load of the current address under a new generation number, so any load still
    // running is ignored when it finishes.
    startLoad();
}

void MyPDFViewerState::pageChanged(int page, int pageCount)
{
    debugLine(QStringLiteral("page change: ") + QString::number(page) + QLatin1Char('/')
              + QString::number(pageCount));
}

void MyPDFViewerState::documentError(const QString &text)
{
    debugLine(text);
}

QCoro::Task<> MyPDFViewerState::deleteInvoice()
{
    // A second confirmation while a deletion runs is ignored.
    if (m_deleting)
        co_return;
    QPointer<MyPDFViewerState> self(this);
    m_deleting = true;
    emit deletingChanged();
    try {
        // A missing service becomes an exception so it takes the normal failure path.
        if (!m_services.removeInvoice)
            throw std::runtime_error("no account service");
        co_await m_services.removeInvoice(m_address);
    } catch (const std::exception &error) {
        qCWarning(lcApp) << "invoice not deleted:" << error.what();
        // The warning is logged even if the viewer is gone; state and signals are touched only
        // while it still exists.
        if (!self)
            co_return;
        m_deleting = false;
        emit deletingChanged();
        emit deleteFailed(QStringLiteral("Не удалось удалить счет"));
        co_return;
    }
    debugLine(QStringLiteral("Invoice deleted"));
    if (!self)
        co_return;
    m_deleting = false;
    emit deletingChanged();
    emit deleted();
}

void MyPDFViewerState::confirmDelete()
{
    // Not awaited; the result reaches QML only through the deletingChanged, deleted and
    // deleteFailed signals.
    QCoro::Task<> deletion = deleteInvoice();
    Q_UNUSED(deletion);
}

} // namespace lyra
