#pragma once
// N texts kept in one QString with their end offsets: one heap block per
// record instead of N, which keeps a 100 000-item catalogue lean in memory.

#include "core/store/binary_io.h"
#include "core/store/value.h"

#include <QString>
#include <QStringView>

#include <algorithm>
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

    // Copies N runs of UTF-16 (a start and a length each) into one QString.
    static PackedTexts fromUtf16(const char16_t *base, const std::array<qsizetype, N> &starts,
                                 const std::array<qsizetype, N> &lengths)
    {
        PackedTexts packed;
        qsizetype total = 0;
        for (int i = 0; i < N; ++i)
            total += lengths[i];
        if (total > 0xFFFFFFFFll)
            throw StoreError("A record's texts are too long.");
        packed.m_text = QString(total, Qt::Uninitialized);
        char16_t *out = reinterpret_cast<char16_t *>(packed.m_text.data());
        qsizetype end = 0;
        for (int i = 0; i < N; ++i) {
            std::copy_n(base + starts[i], lengths[i], out + end);
            end += lengths[i];
            packed.m_ends[i] = quint32(end);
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
    // All N texts one after the other, as they are kept.
    QStringView joined() const { return m_text; }
    // Where text `index` ends in joined().
    qsizetype end(int index) const { return m_ends[index]; }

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
