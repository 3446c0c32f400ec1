// SPDX-License-Identifier: MIT
#include <immintrin.h>

#include "crc.h"
#include "crc_fold.h"

// Four 16-byte stand-ins, each moved 512 bits on per step, read the message in
// 64-byte strides; then they are folded into one, which takes the remaining
// whole blocks; the rest goes to the table kernel.

namespace {

inline __m128i fold(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00));
}

}  // namespace

std::uint32_t crc_update_pclmul(std::uint32_t crc, const unsigned char* data, std::size_t size) {
  if (size < 64) return crc_update_slice16(crc, data, size);

  // Byte order reversed, so that the first byte lands in the top bits.
  const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m128i k512 = _mm_set_epi64x(x_pow_mod(512 + 64), x_pow_mod(512));
  const __m128i k128 = _mm_set_epi64x(x_pow_mod(128 + 64), x_pow_mod(128));
  auto load = [&](const unsigned char* p) {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
  };

  // The register so far is added to the first four bytes.
  __m128i x0 = _mm_xor_si128(load(data), _mm_set_epi32(static_cast<int>(crc), 0, 0, 0));
  __m128i x1 = load(data + 16);
  __m128i x2 = load(data + 32);
  __m128i x3 = load(data + 48);
  data += 64;
  size -= 64;
  while (size >= 64) {
    x0 = _mm_xor_si128(fold(x0, k512), load(data));
    x1 = _mm_xor_si128(fold(x1, k512), load(data + 16));
    x2 = _mm_xor_si128(fold(x2, k512), load(data + 32));
    x3 = _mm_xor_si128(fold(x3, k512), load(data + 48));
    data += 64;
    size -= 64;
  }
  __m128i x = _mm_xor_si128(fold(x0, k128), x1);
  x = _mm_xor_si128(fold(x, k128), x2);
  x = _mm_xor_si128(fold(x, k128), x3);
  while (size >= 16) {
    x = _mm_xor_si128(fold(x, k128), load(data));
    data += 16;
    size -= 16;
  }

  alignas(16) unsigned char stand_in[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(stand_in), _mm_shuffle_epi8(x, reverse));
  return crc_update_slice16(crc_update_slice16(0, stand_in, 16), data, size);
}
