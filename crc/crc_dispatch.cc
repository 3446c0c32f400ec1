// SPDX-License-Identifier: MIT
#include "cpu_probe.h"
#include "crc.h"

// The kernel is chosen once, on the first call, from what the CPU offers.

namespace {

using crc_kernel = std::uint32_t (*)(std::uint32_t, const unsigned char*, std::size_t);

struct chosen_kernel {
  // cppcheck-suppress unusedStructMember ; called through kernel(), which cppcheck does not follow
  crc_kernel update;
  const char* name;
};

// The widest the CPU has: AVX-512, then AVX2, each with VPCLMULQDQ, then
// PCLMULQDQ, then the tables.
chosen_kernel kernel_for([[maybe_unused]] const cpu_features& cpu) {
#if BRENDLUM_X86_KERNELS
  if (cpu.vpclmul_avx512) return {crc_update_vpclmul, "vpclmul"};
  if (cpu.vpclmul_avx2) return {crc_update_vpclmul256, "vpclmul256"};
  if (cpu.pclmul) return {crc_update_pclmul, "pclmul"};
#endif
  return {crc_update_slice16, "slice16"};
}

const chosen_kernel& kernel() {
  static const chosen_kernel chosen = kernel_for(probe_cpu());
  return chosen;
}

}  // namespace

std::uint32_t crc_update(std::uint32_t crc, const unsigned char* data, std::size_t size) {
  return kernel().update(crc, data, size);
}

const char* crc_kernel_name() { return kernel().name; }

const char* crc_kernel_name_for(const cpu_features& cpu) { return kernel_for(cpu).name; }
