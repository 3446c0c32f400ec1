// SPDX-License-Identifier: MIT
#include <immintrin.h>

#include "crc.h"
#include "crc_fold.h"

// As the 128-bit kernel, with four blocks side by side in each 512-bit
// register: four registers read the message in 256-byte strides; they are
// folded into one, which takes the remaining 64-byte strides; its four lanes
// are folded into one 128-bit stand-in, which takes the remaining blocks.

namespace {

inline __m512i fold(__m512i x, __m512i k) {
  return _mm512_xor_si512(_mm512_clmulepi64_epi128(x, k, 0x11), _mm512_clmulepi64_epi128(x, k, 0x00));
}

inline __m128i fold(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00));
}

// The masked forms, since GCC 12 warns about the unmasked ones' undefined inputs.
inline __m512i broadcast(__m128i k) { return _mm512_maskz_broadcast_i32x4(0xFFFF, k); }

template <int index>
inline __m128i lane(__m512i z) {
  return _mm512_maskz_extracti32x4_epi32(0xF, z, index);
}

}  // namespace

std::uint32_t crc_update_vpclmul(std::uint32_t crc, const unsigned char* data, std::size_t size) {
  if (size < 256) return crc_update_pclmul(crc, data, size);

  const __m128i reverse128 = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m512i reverse = broadcast(reverse128);
  const __m512i k2048 = broadcast(_mm_set_epi64x(x_pow_mod(2048 + 64), x_pow_mod(2048)));
  const __m512i k512 = broadcast(_mm_set_epi64x(x_pow_mod(512 + 64), x_pow_mod(512)));
  const __m128i k128 = _mm_set_epi64x(x_pow_mod(128 + 64), x_pow_mod(128));
  auto load = [&](const unsigned char* p) { return _mm512_shuffle_epi8(_mm512_loadu_si512(p), reverse); };

  // The register so far is added to the first four bytes.
  const __m512i start = _mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<int>(crc), 0, 0, 0);
  __m512i x0 = _mm512_xor_si512(load(data), start);
  __m512i x1 = load(data + 64);
  __m512i x2 = load(data + 128);
  __m512i x3 = load(data + 192);
  data += 256;
  size -= 256;
  while (size >= 256) {
    x0 = _mm512_xor_si512(fold(x0, k2048), load(data));
    x1 = _mm512_xor_si512(fold(x1, k2048), load(data + 64));
    x2 = _mm512_xor_si512(fold(x2, k2048), load(data + 128));
    x3 = _mm512_xor_si512(fold(x3, k2048), load(data + 192));
    data += 256;
    size -= 256;
  }
  __m512i z = _mm512_xor_si512(fold(x0, k512), x1);
  z = _mm512_xor_si512(fold(z, k512), x2);
  z = _mm512_xor_si512(fold(z, k512), x3);
  while (size >= 64) {
    z = _mm512_xor_si512(fold(z, k512), load(data));
    data += 64;
    size -= 64;
  }

  __m128i x = _mm_xor_si128(fold(lane<0>(z), k128), lane<1>(z));
  x = _mm_xor_si128(fold(x, k128), lane<2>(z));
  x = _mm_xor_si128(fold(x, k128), lane<3>(z));
  while (size >= 16) {
    x = _mm_xor_si128(fold(x, k128),
                      _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data)), reverse128));
    data += 16;
    size -= 16;
  }

  alignas(16) unsigned char stand_in[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(stand_in), _mm_shuffle_epi8(x, reverse128));
  return crc_update_slice16(crc_update_slice16(0, stand_in, 16), data, size);
}
