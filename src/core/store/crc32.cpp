#include "core/store/crc32.h"

#include <zlib.h>

#if defined(__GNUC__) && defined(__x86_64__)
#define LYRA_CRC_CLMUL 1
#include <emmintrin.h>
#include <wmmintrin.h>
#endif

namespace lyra::store {

namespace {

quint32 crc32Zlib(quint32 crc, const uchar *bytes, size_t length)
{
    return quint32(crc32_z(crc, bytes, length));
}

#if defined(LYRA_CRC_CLMUL)
// Carry-less multiplication folds 64 bytes at a time into four 128-bit
// remainders (as in Intel's paper on CRC with PCLMULQDQ), then folds those
// into one and reduces it to 32 bits (Barrett). Every constant is a power of
// x modulo the polynomial, bit-reflected: x^(4*128+32) and x^(4*128-32)
// fold by 64 bytes, x^(128+32) and x^(128-32) by 16, x^64 takes 64 bits to
// 32; then the polynomial itself and floor(x^64 / P).
__attribute__((target("pclmul"))) inline __m128i fold16(__m128i constants, __m128i remainder, __m128i next)
{
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(remainder, constants, 0x00),
                                       _mm_clmulepi64_si128(remainder, constants, 0x11)),
                         next);
}

// `crc` and the result are the register, not the final value: without the
// exclusive-or. `length` is at least 64 and a multiple of 16.
__attribute__((target("pclmul"))) quint32 crc32Folded(quint32 crc, const uchar *p, size_t length)
{
    const __m128i by64 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i by16 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i to32 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i barrett = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
    const auto load = [](const uchar *at) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at)); };

    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(int(crc)));
    __m128i x2 = load(p + 16);
    __m128i x3 = load(p + 32);
    __m128i x4 = load(p + 48);
    p += 64;
    length -= 64;
    while (length >= 64) {
        x1 = fold16(by64, x1, load(p));
        x2 = fold16(by64, x2, load(p + 16));
        x3 = fold16(by64, x3, load(p + 32));
        x4 = fold16(by64, x4, load(p + 48));
        p += 64;
        length -= 64;
    }
    x1 = fold16(by16, x1, x2);
    x1 = fold16(by16, x1, x3);
    x1 = fold16(by16, x1, x4);
    for (; length >= 16; length -= 16, p += 16)
        x1 = fold16(by16, x1, load(p));

    // 128 bits to 64, then to 32, then the Barrett reduction.
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, by16, 0x10));
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), to32, 0x00), _mm_srli_si128(x1, 4));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
    return quint32(_mm_cvtsi128_si32(_mm_srli_si128(_mm_xor_si128(x1, t), 4)));
}

quint32 crc32Clmul(quint32 crc, const uchar *bytes, size_t length)
{
    if (length < 64)
        return crc32Zlib(crc, bytes, length);
    const size_t whole = length & ~size_t(15);
    const quint32 reg = crc32Folded(~crc, bytes, whole);
    return crc32Zlib(~reg, bytes + whole, length - whole);
}
#endif

using Crc32 = quint32 (*)(quint32, const uchar *, size_t);

Crc32 pickCrc32()
{
#if defined(LYRA_CRC_CLMUL)
    __builtin_cpu_init(); // this runs among the static initialisers
    if (__builtin_cpu_supports("pclmul"))
        return crc32Clmul;
#endif
    return crc32Zlib;
}

const Crc32 crc32Impl = pickCrc32();

} // namespace

quint32 crc32(QByteArrayView bytes)
{
    return crc32Impl(0, reinterpret_cast<const uchar *>(bytes.data()), size_t(bytes.size()));
}

} // namespace lyra::store
