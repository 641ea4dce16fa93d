#pragma once
// One large, uninitialised buffer for the frames of a big write. On Linux it
// asks for transparent huge pages: touching tens of megabytes of fresh memory
// a 4 KiB page at a time costs more than encoding the frames into it.

#include <QByteArrayView>

namespace lyra::store {

class WriteBuffer {
public:
    // Throws std::bad_alloc when the memory cannot be had.
    explicit WriteBuffer(qsizetype size);
    ~WriteBuffer();
    WriteBuffer(WriteBuffer &&other) noexcept;
    WriteBuffer &operator=(WriteBuffer &&other) = delete;
    WriteBuffer(const WriteBuffer &) = delete;
    WriteBuffer &operator=(const WriteBuffer &) = delete;

    char *data() { return m_data; }
    qsizetype size() const { return m_size; }
    QByteArrayView bytes() const { return QByteArrayView(m_data, m_size); }

private:
    char *m_data = nullptr;
    qsizetype m_size = 0;
    void *m_block = nullptr; // what was allocated, for the release
    size_t m_blockSize = 0;
};

} // namespace lyra::store
