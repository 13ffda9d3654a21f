// Base64 of whole groups with the processor's vector instructions (x86-64 with AVX2, chosen when
// the process runs): 24 bytes to 32 characters and back per step. A message's text is encoded once
// and decoded once on each side, and beside a fast cipher (ARIA) even the table coder was a sixth of
// the envelope's work at 64 KiB. The table coder in KovrinCrypto.cpp does the rest of every text
// (its ends, the padded last group) and everything on other processors.

#include "net/envelope/KovrinPrimitives.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KOVRIN_BASE64_AVX2 1
#include <immintrin.h>
#endif

namespace kovrin {

#if defined(KOVRIN_BASE64_AVX2)
namespace {

bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2") != 0;
    return has;
}

// Reads data[0, n) in steps of 24 bytes while 28 can be read (each half loads 16 bytes and uses
// 12); writes 32 characters per step.
__attribute__((target("avx2"))) std::size_t encodeAvx2(const unsigned char* data, std::size_t n, char* out)
{
    // Each 3-byte group a b c becomes the 32-bit word of bytes b a c b, whose two 16-bit halves
    // hold the four 6-bit values at known places; two multiplies move them to one byte each.
    const __m256i groupShuffle = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10, 1, 0, 2,
                                                  1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
    const __m256i maskFirstThird = _mm256_set1_epi32(0x0fc0fc00);
    const __m256i shiftFirstThird = _mm256_set1_epi32(0x04000040);
    const __m256i maskSecondFourth = _mm256_set1_epi32(0x003f03f0);
    const __m256i shiftSecondFourth = _mm256_set1_epi32(0x01000010);
    // Value to character: an offset picked by the value's range (0-25, 26-51, 52-61, 62, 63).
    const __m256i offsets = _mm256_setr_epi8(
        'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
        '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0, 'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
        '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
    const __m256i fiftyOne = _mm256_set1_epi8(51);
    const __m256i twentySix = _mm256_set1_epi8(26);
    const __m256i thirteen = _mm256_set1_epi8(13);

    std::size_t i = 0;
    char* o = out;
    for (; i + 28 <= n; i += 24, o += 32) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 12));
        __m256i in = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
        in = _mm256_shuffle_epi8(in, groupShuffle);
        const __m256i firstThird = _mm256_mulhi_epu16(_mm256_and_si256(in, maskFirstThird), shiftFirstThird);
        const __m256i secondFourth =
            _mm256_mullo_epi16(_mm256_and_si256(in, maskSecondFourth), shiftSecondFourth);
        const __m256i values = _mm256_or_si256(firstThird, secondFourth);
        __m256i range = _mm256_subs_epu8(values, fiftyOne);
        range = _mm256_or_si256(range, _mm256_and_si256(_mm256_cmpgt_epi8(twentySix, values), thirteen));
        const __m256i text = _mm256_add_epi8(values, _mm256_shuffle_epi8(offsets, range));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), text);
    }
    return i;
}

// Decodes 32 characters per step while 48 remain (so the padded last group is never read and the
// 32-byte store of 24 bytes stays inside the output). Stops before a step holding a character
// outside the alphabet; bad is then set.
__attribute__((target("avx2"))) std::size_t decodeAvx2(const char* text, std::size_t n, unsigned char* out,
                                                       bool& bad)
{
    // A character is valid when its low-nibble class and its high-nibble class share no bit.
    const __m256i lowClasses = _mm256_setr_epi8(
        0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A, 0x15,
        0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    const __m256i highClasses = _mm256_setr_epi8(
        0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10,
        0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    // Character to value: an offset by the high nibble ('/' shares '+''s, so it looks one back).
    const __m256i offsets = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16,
                                             19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i nibble = _mm256_set1_epi8(0x0f);
    const __m256i slash = _mm256_set1_epi8('/');
    // Four 6-bit values to one 24-bit word, then its three bytes in order, packed to 24 bytes.
    const __m256i pairs = _mm256_set1_epi32(0x01400140);
    const __m256i quads = _mm256_set1_epi32(0x00011000);
    const __m256i byteOrder = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1,
                                               0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i pack = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);

    std::size_t q = 0;
    unsigned char* o = out;
    for (; q + 48 <= n; q += 32, o += 24) {
        const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + q));
        const __m256i high = _mm256_and_si256(_mm256_srli_epi32(in, 4), nibble);
        const __m256i low = _mm256_and_si256(in, nibble);
        if (!_mm256_testz_si256(_mm256_shuffle_epi8(lowClasses, low),
                                _mm256_shuffle_epi8(highClasses, high))) {
            bad = true;
            return q;
        }
        const __m256i shift =
            _mm256_shuffle_epi8(offsets, _mm256_add_epi8(_mm256_cmpeq_epi8(in, slash), high));
        const __m256i values = _mm256_add_epi8(in, shift);
        const __m256i words = _mm256_madd_epi16(_mm256_maddubs_epi16(values, pairs), quads);
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(words, byteOrder), pack);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), bytes);
    }
    return q;
}

} // namespace
#endif

std::size_t base64EncodeBulk(const unsigned char* data, std::size_t n, char* out)
{
#if defined(KOVRIN_BASE64_AVX2)
    if (hasAvx2())
        return encodeAvx2(data, n, out);
#endif
    (void)data;
    (void)n;
    (void)out;
    return 0;
}

std::size_t base64DecodeBulk(const char* text, std::size_t n, unsigned char* out, bool& bad)
{
#if defined(KOVRIN_BASE64_AVX2)
    if (hasAvx2())
        return decodeAvx2(text, n, out, bad);
#endif
    (void)text;
    (void)n;
    (void)out;
    (void)bad;
    return 0;
}

} // namespace kovrin
