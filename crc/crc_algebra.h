// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>

// What a checksum's difference tells about a change (crc_table.h has the
// checksum itself).
//
// The checksum of a run of bytes is M(x) * x^32 mod P, where M(x) is the run
// read as a polynomial over GF(2) (the first byte's top bit the highest
// power) and P the generator. It is linear: the checksum of two runs of the
// same length added byte by byte (XOR) is the sum of their checksums, since
// it has no initial value and no final XOR. So when some bytes of a page
// change after its checksum was made, the difference D between the checksum
// it carries and the one its bytes now give depends only on the change and
// where it lies, not on the rest of the page: a change E whose last bit lies
// k bits before the end of the page moves the checksum by
//
//     D = E(x) * x^(32 + k) mod P.
//
// P's constant term is 1, so x has an inverse modulo P, and so has every
// power of x. Given D and a field of at most 32 bits, exactly one change to
// that field explains D: E = D * x^-(32 + k) mod P. Whether that change is
// plausible (a sequence number moved by a few, flags in their defined bits)
// is for the caller to judge. A single flipped bit is the case E = 1, so D =
// x^(32 + k) mod P, and finding k is a discrete logarithm, taken here by
// baby steps and giant steps.
//
// Polynomials modulo P are held as the checksum is: bit 31 is the
// coefficient of x^31.

// a * b mod P.
std::uint32_t crc_multiply(std::uint32_t a, std::uint32_t b);

// x^n mod P.
std::uint32_t crc_x_power(std::uint64_t n);

// The largest n crc_divide_by_x_power takes, and so the longest run whose
// changes it can place: 2^20 - 1 bits, well beyond a largest page with the
// checksum's 32.
inline constexpr std::uint32_t crc_most_shift = (std::uint32_t{1} << 20) - 1;

// value * x^-n mod P, for n up to crc_most_shift: the change that, n bits
// before the checksum's place, moves the checksum by `value`. Takes a few
// dozen table lookups; the tables are made on first use.
std::uint32_t crc_divide_by_x_power(std::uint32_t value, std::uint32_t n);
// The two ways it is taken: through tables of multiples, one table for each
// bit of n (80 KiB); and, where the CPU has PCLMULQDQ, by carry-less
// multiplication with tables of powers (12 KiB), a few times faster.
std::uint32_t crc_divide_by_x_power_tables(std::uint32_t value, std::uint32_t n);
#if BRENDLUM_X86_KERNELS
std::uint32_t crc_divide_by_x_power_pclmul(std::uint32_t value, std::uint32_t n);
#endif

// The bit, counted from the end of a run of `bits` bits (0 the last bit of
// its last byte), whose flip alone moves the run's checksum by `difference`,
// if there is one; `bits` at most crc_most_shift - 32. At most 2^14 powers
// of x are held for it (192 KiB), made on first use.
std::optional<std::uint32_t> crc_flipped_bit(std::uint32_t difference, std::uint32_t bits);
