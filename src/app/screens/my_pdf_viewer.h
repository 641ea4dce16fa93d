#pragma once
// The invoice viewer: downloads one invoice PDF without signing in, keeps it
// in a temporary file for the PDF view, and deletes the invoice from the
// signed-in user's account on request. MyPDFViewer.qml binds to it.

#include "screens/invoice_services.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QTemporaryFile>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace lyra {

class MyPDFViewerState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(QString shownName READ shownName WRITE setShownName NOTIFY shownNameChanged)
    // The shown name without its last four characters (the ".pdf").
    Q_PROPERTY(QString title READ title NOTIFY shownNameChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY loadingChanged)
    // The downloaded file, for the PDF view; empty until it is there.
    Q_PROPERTY(QUrl documentSource READ documentSource NOTIFY loadingChanged)
    Q_PROPERTY(bool deleting READ deleting NOTIFY deletingChanged)

public:
    explicit MyPDFViewerState(QObject *parent = nullptr);
    explicit MyPDFViewerState(const InvoiceServices &services, QObject *parent = nullptr);
    ~MyPDFViewerState() override;

    QString address() const { return m_address; }
    void setAddress(const QString &address);
    QString shownName() const { return m_shownName; }
    void setShownName(const QString &name);
    QString title() const { return m_shownName.left(qMax<qsizetype>(0, m_shownName.size() - 4)); }
    bool loading() const { return m_loading; }
    QString errorText() const { return m_errorText; }
    QUrl documentSource() const { return m_documentSource; }
    QByteArray bytes() const { return m_bytes; }
    bool deleting() const { return m_deleting; }

    // Downloads the file at the address; the newest download wins.
    QCoro::Task<> loadData(QString address);
    Q_INVOKABLE void retry();
    // The PDF view's callbacks: debug lines only.
    Q_INVOKABLE void pageChanged(int page, int pageCount);
    Q_INVOKABLE void documentError(const QString &text);
    // The confirmed deletion: removes the entry, then says deleted(); on a
    // failure says deleteFailed() and stays.
    QCoro::Task<> deleteInvoice();
    Q_INVOKABLE void confirmDelete();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void addressChanged();
    void shownNameChanged();
    void loadingChanged();
    void deletingChanged();
    void deleted();
    void deleteFailed(const QString &message);

private:
    void startLoad();

    InvoiceServices m_services;
    QString m_address;
    QString m_shownName;
    bool m_loading = true;
    QString m_errorText;
    QByteArray m_bytes;
    std::unique_ptr<QTemporaryFile> m_file;
    QUrl m_documentSource;
    bool m_deleting = false;
    bool m_complete = false;
    quint64 m_generation = 0;
};

} // namespace lyra
