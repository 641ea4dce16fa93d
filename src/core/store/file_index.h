#pragma once
// Where the box file holds the live frame of each key, as the committed
// writes left it (what loading the file would find). Compaction copies these
// frames; the in-memory entries may run ahead of it while writes are queued.

#include "core/store/value.h"

#include <map>
#include <vector>

namespace lyra::store {

struct FrameRef {
    quint64 offset = 0;
    quint32 length = 0;
};

class FileIndex {
public:
    // Returns true when the key had a frame (the old one is now dead).
    bool put(const Key &key, FrameRef ref);
    // Returns true when the key had a frame.
    bool remove(const Key &key);
    const FrameRef *find(const Key &key) const;
    qsizetype size() const { return qsizetype(m_ints.size() + m_texts.size()); }
    void clear();
    void reserve(qsizetype count) { m_ints.reserve(size_t(count)); }

    // Every live frame, ordered by offset, as pointers that may be rewritten.
    std::vector<FrameRef *> byOffset();

private:
    struct IntRef {
        quint32 key;
        FrameRef ref;
    };
    std::vector<IntRef>::iterator lowerBound(quint32 key);

    std::vector<IntRef> m_ints; // sorted by key; keys mostly arrive ascending
    std::map<QString, FrameRef> m_texts;
};

} // namespace lyra::store
