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

chosen_kernel choose_kernel() {
#if BRENDLUM_X86_KERNELS
  if (cpu_has_vpclmul()) return {crc_update_vpclmul, "vpclmul"};
  if (cpu_has_vpclmul_avx2()) return {crc_update_vpclmul256, "vpclmul256"};
  if (cpu_has_pclmul()) return {crc_update_pclmul, "pclmul"};
#endif
  return {crc_update_slice16, "slice16"};
}

const chosen_kernel& kernel() {
  static const chosen_kernel chosen = choose_kernel();
  return chosen;
}

}  // namespace

std::uint32_t crc_update(std::uint32_t crc, const unsigned char* data, std::size_t size) {
  return kernel().update(crc, data, size);
}

const char* crc_kernel_name() { return kernel().name; }
