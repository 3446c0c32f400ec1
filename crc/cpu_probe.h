// SPDX-License-Identifier: MIT
#pragma once

// What the CPU offers the checksum kernels, asked of the CPU itself (and of
// the operating system, for the wide registers it must save). On a machine
// that is not x86-64 both answer false.

// PCLMULQDQ with SSE4.1.
bool cpu_has_pclmul();
// VPCLMULQDQ with AVX-512 F and BW, and an operating system that keeps the
// 512-bit registers.
bool cpu_has_vpclmul();
// VPCLMULQDQ with AVX2, and an operating system that keeps the 256-bit
// registers.
bool cpu_has_vpclmul_avx2();

// All three, as the dispatcher weighs them.
struct cpu_features {
  bool pclmul;
  bool vpclmul_avx2;
  bool vpclmul_avx512;
};
cpu_features probe_cpu();
