#pragma once
// N texts kept in one QString with their end offsets: one heap block per
// record instead of N, which keeps a 100 000-item catalogue lean in memory.

#include "core/store/binary_io.h"
#include "core/store/value.h"

#include <QString>
#include <QStringView>

#include <array>

namespace lyra::store {

template<int N>
class PackedTexts {
public:
    PackedTexts() { m_ends.fill(0); }

    explicit PackedTexts(const std::array<QString, N> &texts)
    {
        qsizetype total = 0;
        for (const QString &t : texts)
            total += t.size();
        m_text.reserve(total);
        for (int i = 0; i < N; ++i) {
            m_text.append(texts[i]);
            m_ends[i] = quint32(m_text.size());
        }
    }

    // Decodes N runs of UTF-8 straight into the packed text. `lengths` are
    // their UTF-16 lengths from utf8ToUtf16Length, which also proved them valid.
    static PackedTexts fromUtf8(const std::array<QByteArrayView, N> &utf8, const std::array<qsizetype, N> &lengths)
    {
        PackedTexts packed;
        qsizetype total = 0;
        for (int i = 0; i < N; ++i) {
            Q_ASSERT(lengths[i] >= 0);
            total += lengths[i];
        }
        if (total > 0xFFFFFFFFll)
            throw StoreError("A record's texts are too long.");
        packed.m_text = QString(total, Qt::Uninitialized);
        QChar *out = packed.m_text.data();
        QChar *const begin = out;
        for (int i = 0; i < N; ++i) {
            out = decodeUtf8(utf8[i], out);
            packed.m_ends[i] = quint32(out - begin);
        }
        return packed;
    }

    static constexpr int count() { return N; }

    QStringView view(int index) const
    {
        const quint32 begin = index == 0 ? 0 : m_ends[index - 1];
        return QStringView(m_text).mid(begin, m_ends[index] - begin);
    }
    QString text(int index) const { return view(index).toString(); }

    std::array<QString, N> texts() const
    {
        std::array<QString, N> out;
        for (int i = 0; i < N; ++i)
            out[i] = text(i);
        return out;
    }

private:
    QString m_text;
    std::array<quint32, N> m_ends;
};

} // namespace lyra::store
