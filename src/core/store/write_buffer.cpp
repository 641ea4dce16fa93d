/*
 * On Linux, sizes from 2 MiB up are mapped anonymously and aligned up to a huge-page boundary, and
 * smaller ones use new[]. The destructor frees memory the same way it was allocated, telling the
 * two apart by m_block.
 */
#include "core/store/write_buffer.h"

#include <cstdint>
#include <new>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace lyra::store {

namespace {
#if defined(Q_OS_LINUX)
constexpr size_t HugePage = size_t(2) << 20;
#endif
} // namespace

WriteBuffer::WriteBuffer(qsizetype size)
    : m_size(size)
{
#if defined(Q_OS_LINUX)
    if (size_t(size) >= HugePage) {
        // One huge page more than needed, so the buffer can start on a
        // huge-page boundary.
        m_blockSize = size_t(size) + HugePage;
        m_block = ::mmap(nullptr, m_blockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m_block == MAP_FAILED) {
            m_block = nullptr;
            throw std::bad_alloc();
        }
        // Rounds the mapping address up to a multiple of 2 MiB; the spare huge page keeps all size
        // bytes inside the mapping.
        const auto start = (reinterpret_cast<std::uintptr_t>(m_block) + HugePage - 1) & ~std::uintptr_t(HugePage - 1);
        m_data = reinterpret_cast<char *>(start);
        ::madvise(m_data, size_t(size), MADV_HUGEPAGE); // only a hint: without it, plain pages
        return;
    }
#endif
    m_data = new char[size_t(size)];
}

WriteBuffer::~WriteBuffer()
{
#if defined(Q_OS_LINUX)
    if (m_block) {
        ::munmap(m_block, m_blockSize);
        return;
    }
#endif
    delete[] m_data;
}

WriteBuffer::WriteBuffer(WriteBuffer &&other) noexcept
    : m_data(other.m_data)
    , m_size(other.m_size)
    , m_block(other.m_block)
    , m_blockSize(other.m_blockSize)
{
    // The source is left empty, so its destructor neither unmaps nor deletes anything.
    other.m_data = nullptr;
    other.m_size = 0;
    other.m_block = nullptr;
    other.m_blockSize = 0;
}

} // namespace lyra::store
