#pragma once
// Reads a PDF back with Qt PDF (an independent reader) for checks on texts,
// their places and the page sizes.

#include <QByteArray>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRectF>
#include <QTemporaryFile>

#include <optional>

class PdfReader {
public:
    explicit PdfReader(const QByteArray &pdf)
    {
        m_file.open();
        m_file.write(pdf);
        m_file.flush();
        m_ok = m_document.load(m_file.fileName()) == QPdfDocument::Error::None;
        for (int p = 0; m_ok && p < m_document.pageCount(); ++p)
            m_texts.append(m_document.getAllText(p).text());
    }

    bool isValid() const { return m_ok; }
    int pageCount() const { return m_texts.size(); }
    QSizeF pageSize(int page) const { return m_document.pagePointSize(page); }
    QString text(int page) const { return m_texts.value(page); }
    QString allText() const { return m_texts.join(QLatin1Char('\n')); }

    // The first page holding `needle`, or -1.
    int pageOf(const QString &needle) const
    {
        for (int p = 0; p < m_texts.size(); ++p)
            if (m_texts[p].contains(needle))
                return p;
        return -1;
    }

    int count(const QString &needle) const
    {
        int n = 0;
        for (const QString &t : m_texts)
            n += t.count(needle);
        return n;
    }

    // Where the first `needle` on `page` is drawn, in points from the top
    // left corner of the page.
    std::optional<QRectF> find(int page, const QString &needle, int from = 0)
    {
        const int index = m_texts.value(page).indexOf(needle, from);
        if (index < 0)
            return std::nullopt;
        return m_document.getSelectionAtIndex(page, index, needle.size()).boundingRectangle();
    }

private:
    QTemporaryFile m_file;
    QPdfDocument m_document;
    bool m_ok = false;
    QStringList m_texts;
};
