/*
 * Maps each key to the offset and length of its live frame. Integer keys sit in a vector kept
 * sorted for binary search, and text keys sit in an ordered map. put and remove report whether a
 * frame was there, and byOffset gathers writable pointers to every entry in file order.
 */
#include "core/store/file_index.h"

#include <algorithm>

namespace lyra::store {

std::vector<FileIndex::IntRef>::iterator FileIndex::lowerBound(quint32 key)
{
    // Keys that arrive in ascending order skip the search: a key above the last one lands at
    // end(), so put appends it.
    if (m_ints.empty() || m_ints.back().key < key)
        return m_ints.end();
    return std::lower_bound(m_ints.begin(), m_ints.end(), key,
                            [](const IntRef &a, quint32 k) { return a.key < k; });
}

bool FileIndex::put(const Key &key, FrameRef ref)
{
    if (const quint32 *number = std::get_if<quint32>(&key)) {
        auto it = lowerBound(*number);
        if (it != m_ints.end() && it->key == *number) {
            it->ref = ref;
            return true;
        }
        m_ints.insert(it, IntRef{*number, ref});
        return false;
    }
    auto [it, inserted] = m_texts.insert_or_assign(std::get<QString>(key), ref);
    Q_UNUSED(it);
    return !inserted;
}

bool FileIndex::remove(const Key &key)
{
    if (const quint32 *number = std::get_if<quint32>(&key)) {
        auto it = lowerBound(*number);
        if (it == m_ints.end() || it->key != *number)
            return false;
        m_ints.erase(it);
        return true;
    }
    return m_texts.erase(std::get<QString>(key)) > 0;
}

const FrameRef *FileIndex::find(const Key &key) const
{
    if (const quint32 *number = std::get_if<quint32>(&key)) {
        auto it = const_cast<FileIndex *>(this)->lowerBound(*number);
        return it != m_ints.end() && it->key == *number ? &it->ref : nullptr;
    }
    auto it = m_texts.find(std::get<QString>(key));
    return it == m_texts.end() ? nullptr : &it->second;
}

void FileIndex::clear()
{
    m_ints.clear();
    // clear alone keeps the vector's capacity; shrink_to_fit gives that memory back.
    m_ints.shrink_to_fit();
    m_texts.clear();
}

std::vector<FrameRef *> FileIndex::byOffset()
{
    std::vector<FrameRef *> refs;
    refs.reserve(size_t(size()));
    for (IntRef &i : m_ints)
        refs.push_back(&i.ref);
    for (auto &[key, ref] : m_texts)
        refs.push_back(&ref);
    // Callers may rewrite offsets through these pointers. They stay valid only until the next put,
    // remove or clear, since a vector insert or erase moves its elements.
    std::stable_sort(refs.begin(), refs.end(),
                     [](const FrameRef *a, const FrameRef *b) { return a->offset < b->offset; });
    return refs;
}

} // namespace lyra::store
