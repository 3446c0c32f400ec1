// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "cpu_probe.h"

// Each function continues a checksum register `crc` over `size` bytes and
// returns the new register: crc_update(0, p, n) is the checksum of those n
// bytes, and crc_update(crc_update(0, a, n), b, m) that of a followed by b.
// All kernels give the same result; they differ only in speed.

// A kernel: continues `crc` over `size` bytes at `data`.
using crc_kernel = std::uint32_t (*)(std::uint32_t crc, const unsigned char* data, std::size_t size);

// The fastest kernel this CPU has, chosen on first use.
std::uint32_t crc_update(std::uint32_t crc, const unsigned char* data, std::size_t size);
// The name of the kernel crc_update uses.
const char* crc_kernel_name();
// The name of the kernel crc_update picks on a CPU that offers `cpu`.
const char* crc_kernel_name_for(const cpu_features& cpu);

// Where a page keeps its own checksum: four bytes from this offset, which
// count as zero in the checksum the page is checked against.
inline constexpr std::size_t crc_page_field = 22;
// The checksum, from a register of zero, of the `size` bytes of a page at
// `page` (at least crc_page_field + 4) with its checksum field counted as
// zero, whatever the field holds; the page is read as it lies, in one pass
// where the kernel allows.
std::uint32_t crc_page(const unsigned char* page, std::size_t size);
// The same through `update`, in two runs: the bytes before the field, then
// the rest as it lies. For the kernels that have no crc_page of their own.
std::uint32_t crc_page_in_two(crc_kernel update, const unsigned char* page, std::size_t size);

// One table lookup per byte: the definition the others are measured against.
std::uint32_t crc_update_bytewise(std::uint32_t crc, const unsigned char* data, std::size_t size);
// Sixteen bytes per step through sixteen tables; any CPU.
std::uint32_t crc_update_slice16(std::uint32_t crc, const unsigned char* data, std::size_t size);

#if BRENDLUM_X86_KERNELS
// Folding with carry-less multiplication (x86-64 PCLMULQDQ).
std::uint32_t crc_update_pclmul(std::uint32_t crc, const unsigned char* data, std::size_t size);
// The same, 64 bytes per instruction (x86-64 VPCLMULQDQ with AVX-512).
std::uint32_t crc_update_vpclmul(std::uint32_t crc, const unsigned char* data, std::size_t size);
// The same, 32 bytes per instruction (x86-64 VPCLMULQDQ with AVX2), and its
// own crc_page, which reads the field as zeros in the same pass.
std::uint32_t crc_update_vpclmul256(std::uint32_t crc, const unsigned char* data, std::size_t size);
std::uint32_t crc_page_vpclmul256(const unsigned char* page, std::size_t size);
#endif
