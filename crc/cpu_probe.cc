// SPDX-License-Identifier: MIT
#include "cpu_probe.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>

namespace {

struct cpuid_regs {
  unsigned a, b, c, d;
};

cpuid_regs cpuid(unsigned leaf, unsigned subleaf) {
  cpuid_regs r{0, 0, 0, 0};
  // (int in Clang 14's <cpuid.h>, unsigned in GCC's and later Clang's.)
  const unsigned highest_leaf = __get_cpuid_max(0, nullptr);
  if (highest_leaf >= leaf) __cpuid_count(leaf, subleaf, r.a, r.b, r.c, r.d);
  return r;
}

// Which register states the operating system saves (XCR0).
unsigned long long saved_register_states() {
  if ((cpuid(1, 0).c & (1u << 27)) == 0) return 0;  // no OSXSAVE: no XGETBV
  unsigned lo = 0;
  unsigned hi = 0;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (static_cast<unsigned long long>(hi) << 32) | lo;
}

}  // namespace

bool cpu_has_pclmul() {
  const unsigned c = cpuid(1, 0).c;
  return (c & (1u << 1)) != 0 && (c & (1u << 19)) != 0;  // PCLMULQDQ, SSE4.1
}

bool cpu_has_vpclmul() {
  if (!cpu_has_pclmul()) return false;
  const cpuid_regs r = cpuid(7, 0);
  const bool avx512f = (r.b & (1u << 16)) != 0;
  const bool avx512bw = (r.b & (1u << 30)) != 0;
  const bool vpclmulqdq = (r.c & (1u << 10)) != 0;
  // SSE, AVX, opmask, upper halves of zmm0-15, zmm16-31.
  const bool os_saves_zmm = (saved_register_states() & 0xE6) == 0xE6;
  return avx512f && avx512bw && vpclmulqdq && os_saves_zmm;
}

bool cpu_has_vpclmul_avx2() {
  if (!cpu_has_pclmul()) return false;
  const bool avx = (cpuid(1, 0).c & (1u << 28)) != 0;
  const cpuid_regs r = cpuid(7, 0);
  const bool avx2 = (r.b & (1u << 5)) != 0;
  const bool vpclmulqdq = (r.c & (1u << 10)) != 0;
  // SSE and the upper halves of ymm0-15.
  const bool os_saves_ymm = (saved_register_states() & 0x6) == 0x6;
  return avx && avx2 && vpclmulqdq && os_saves_ymm;
}

#else

bool cpu_has_pclmul() { return false; }
bool cpu_has_vpclmul() { return false; }
bool cpu_has_vpclmul_avx2() { return false; }

#endif

cpu_features probe_cpu() { return {cpu_has_pclmul(), cpu_has_vpclmul_avx2(), cpu_has_vpclmul()}; }
