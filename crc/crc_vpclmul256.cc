// SPDX-License-Identifier: MIT
#include <immintrin.h>

#include <array>
#include <cstring>

#include "crc.h"
#include "crc_fold.h"

// As the 128-bit kernel, with two blocks side by side in each 256-bit
// register, for CPUs that have VPCLMULQDQ on AVX2 registers but no AVX-512:
// four registers read the message in 128-byte strides; they are folded into
// one, which takes the remaining 32-byte strides; its two lanes are folded
// into one 128-bit stand-in, which takes a last whole block and then the last
// few bytes (a block that ends where the message ends, its bytes already
// taken shifted out). The stand-in is reduced to the checksum by carry-less
// multiplication as well, so no byte after the first 32 goes through a table.

namespace {

inline __m256i fold(__m256i x, __m256i k) {
  return _mm256_xor_si256(_mm256_clmulepi64_epi128(x, k, 0x11), _mm256_clmulepi64_epi128(x, k, 0x00));
}

inline __m128i fold(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00));
}

inline __m256i both_lanes(std::uint64_t hi, std::uint64_t lo) {
  return _mm256_set_epi64x(static_cast<long long>(hi), static_cast<long long>(lo), static_cast<long long>(hi),
                           static_cast<long long>(lo));
}

inline __m128i one_lane(std::uint64_t hi, std::uint64_t lo) {
  return _mm_set_epi64x(static_cast<long long>(hi), static_cast<long long>(lo));
}

// Shuffle controls that move a stand-in's bytes by r places, read 16 bytes
// at 16 - r (byte j takes byte j - r: up) or at 32 - r (byte j takes byte
// 16 - r + j: down); 0x80 makes a byte zero.
alignas(16) constexpr unsigned char shift_controls[48] = {
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};

// Every byte of a page's first 32 but the four of its checksum field.
consteval std::array<unsigned char, 32> make_page_keep() {
  std::array<unsigned char, 32> keep{};
  keep.fill(0xFF);
  for (std::size_t i = crc_page_field; i != crc_page_field + 4; ++i) keep[i] = 0;
  return keep;
}
constexpr std::array<unsigned char, 32> page_keep = make_page_keep();

inline __m128i load_128(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// The checksum register for everything the stand-in x stands for: x * x^32
// mod G. With x = H * x^64 + L that is H * x^96 + L * x^32, which one
// multiplication brings below x^96; its top 32 bits times x^64 mod G bring it
// below x^64; Barrett's reduction takes it below x^32 with two more, by the
// quotient floor(x^64 / G) and G itself.
inline std::uint32_t reduce(__m128i x) {
  const __m128i k = one_lane(x_pow_mod(64), x_pow_mod(96));
  const __m128i below_96 = _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x01), _mm_slli_si128(_mm_move_epi64(x), 4));
  const __m128i below_64 = _mm_xor_si128(_mm_clmulepi64_si128(below_96, k, 0x11), _mm_move_epi64(below_96));
  const __m128i barrett = one_lane(crc_generator_full, x64_over_generator());
  __m128i t = _mm_clmulepi64_si128(_mm_srli_epi64(below_64, 32), barrett, 0x00);
  t = _mm_clmulepi64_si128(_mm_srli_epi64(t, 32), barrett, 0x10);
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_xor_si128(below_64, t)));
}

// The checksum, from register `crc`, of `size` bytes, at least 32, of which
// the first 32 are taken as `keep` leaves them (AND): all of them for
// crc_update, all but the checksum field for crc_page.
std::uint32_t fold_run(std::uint32_t crc, const unsigned char* data, std::size_t size, __m256i keep) {
  // Byte order reversed within each lane, so that each block's first byte
  // lands in its top bits.
  const __m128i reverse128 = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m256i reverse = _mm256_broadcastsi128_si256(reverse128);
  const __m256i k1024 = both_lanes(x_pow_mod(1024 + 64), x_pow_mod(1024));
  const __m256i k256 = both_lanes(x_pow_mod(256 + 64), x_pow_mod(256));
  const __m128i k128 = one_lane(x_pow_mod(128 + 64), x_pow_mod(128));
  const unsigned char* const end = data + size;
  auto load_raw = [](const unsigned char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); };
  auto load = [&](const unsigned char* p) { return _mm256_shuffle_epi8(load_raw(p), reverse); };

  // The register so far is added to the first four bytes.
  const __m256i start = _mm256_set_epi32(0, 0, 0, 0, static_cast<int>(crc), 0, 0, 0);
  const __m256i first = _mm256_xor_si256(_mm256_shuffle_epi8(_mm256_and_si256(load_raw(data), keep), reverse), start);
  __m256i z = first;
  if (size >= 128) {
    __m256i x0 = first;
    __m256i x1 = load(data + 32);
    __m256i x2 = load(data + 64);
    __m256i x3 = load(data + 96);
    data += 128;
    size -= 128;
    while (size >= 128) {
      x0 = _mm256_xor_si256(fold(x0, k1024), load(data));
      x1 = _mm256_xor_si256(fold(x1, k1024), load(data + 32));
      x2 = _mm256_xor_si256(fold(x2, k1024), load(data + 64));
      x3 = _mm256_xor_si256(fold(x3, k1024), load(data + 96));
      data += 128;
      size -= 128;
    }
    z = _mm256_xor_si256(fold(x0, k256), x1);
    z = _mm256_xor_si256(fold(z, k256), x2);
    z = _mm256_xor_si256(fold(z, k256), x3);
  } else {
    data += 32;
    size -= 32;
  }
  while (size >= 32) {
    z = _mm256_xor_si256(fold(z, k256), load(data));
    data += 32;
    size -= 32;
  }

  __m128i x = _mm_xor_si128(fold(_mm256_castsi256_si128(z), k128), _mm256_extracti128_si256(z, 1));
  if (size >= 16) {
    x = _mm_xor_si128(fold(x, k128), _mm_shuffle_epi8(load_128(data), reverse128));
    size -= 16;
  }
  if (size > 0) {
    // The last r = size bytes, as the low bytes of the block that ends the
    // message. x followed by them is x * x^(8r) plus them: x's top r bytes
    // (`out`) times x^128, and a block of x's other bytes moved up by r with
    // the last r bytes below them.
    const __m128i last = _mm_shuffle_epi8(load_128(end - 16), reverse128);
    const __m128i up = load_128(shift_controls + 16 - size);
    const __m128i down = load_128(shift_controls + 32 - size);
    const __m128i out = _mm_shuffle_epi8(x, down);
    const __m128i in = _mm_blendv_epi8(last, _mm_shuffle_epi8(x, up), down);
    x = _mm_xor_si128(fold(out, k128), in);
  }
  return reduce(x);
}

}  // namespace

std::uint32_t crc_update_vpclmul256(std::uint32_t crc, const unsigned char* data, std::size_t size) {
  if (size < 32) return crc_update_slice16(crc, data, size);
  return fold_run(crc, data, size, _mm256_set1_epi8(-1));
}

std::uint32_t crc_page_vpclmul256(const unsigned char* page, std::size_t size) {
  if (size < 32) {
    unsigned char copy[32];
    std::memcpy(copy, page, size);
    std::memset(copy + crc_page_field, 0, 4);
    return crc_update_slice16(0, copy, size);
  }
  return fold_run(0, page, size, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(page_keep.data())));
}
