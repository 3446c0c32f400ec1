// SPDX-License-Identifier: MIT
#include "cpu_probe.h"
#include "crc.h"

// The kernel is chosen once, on the first call, from what the CPU offers.

namespace {

using page_kernel = std::uint32_t (*)(const unsigned char*, std::size_t);

struct chosen_kernel {
  // cppcheck-suppress unusedStructMember ; called through kernel(), which cppcheck does not follow
  crc_kernel update;
  // The kernel's own way with a page, if it has one.
  page_kernel page;
  const char* name;
};

// The widest the CPU has: AVX-512, then AVX2, each with VPCLMULQDQ, then
// PCLMULQDQ, then the tables.
chosen_kernel kernel_for([[maybe_unused]] const cpu_features& cpu) {
#if BRENDLUM_X86_KERNELS
  if (cpu.vpclmul_avx512) return {crc_update_vpclmul, nullptr, "vpclmul"};
  if (cpu.vpclmul_avx2) return {crc_update_vpclmul256, crc_page_vpclmul256, "vpclmul256"};
  if (cpu.pclmul) return {crc_update_pclmul, nullptr, "pclmul"};
#endif
  return {crc_update_slice16, nullptr, "slice16"};
}

const chosen_kernel& kernel() {
  static const chosen_kernel chosen = kernel_for(probe_cpu());
  return chosen;
}

}  // namespace

std::uint32_t crc_update(std::uint32_t crc, const unsigned char* data, std::size_t size) {
  return kernel().update(crc, data, size);
}

std::uint32_t crc_page(const unsigned char* page, std::size_t size) {
  const chosen_kernel& k = kernel();
  return k.page != nullptr ? k.page(page, size) : crc_page_in_two(k.update, page, size);
}

const char* crc_kernel_name() { return kernel().name; }

const char* crc_kernel_name_for(const cpu_features& cpu) { return kernel_for(cpu).name; }
