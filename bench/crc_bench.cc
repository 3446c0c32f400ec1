// SPDX-License-Identifier: MIT
// The checksum kernels on buffers of 27 bytes (a bare page header), 4 KiB and
// 64 KiB, in bytes per second. The byte-at-a-time kernel is the baseline the
// others are compared with; a kernel this CPU lacks is listed as skipped.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cpu_probe.h"
#include "crc.h"

namespace {

using crc_kernel = std::uint32_t (*)(std::uint32_t, const unsigned char*, std::size_t);

constexpr std::size_t largest_buffer = std::size_t{64} * 1024;

// The same pseudo-random bytes for every kernel and size.
const std::vector<unsigned char>& test_bytes() {
  static const std::vector<unsigned char> bytes = [] {
    std::vector<unsigned char> v(largest_buffer);
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (unsigned char& b : v) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      b = static_cast<unsigned char>(state >> 56);
    }
    return v;
  }();
  return bytes;
}

void run_kernel(benchmark::State& state, crc_kernel kernel, bool available) {
  if (!available) {
    state.SkipWithError("this CPU lacks the instructions");
    return;
  }
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  const unsigned char* data = test_bytes().data();
  std::uint32_t crc = 0;
  for (auto _ : state) {
    crc = kernel(crc, data, size);
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}

void register_kernel(const char* name, crc_kernel kernel, bool available) {
  benchmark::RegisterBenchmark(name, run_kernel, kernel, available)->Arg(27)->Arg(4096)->Arg(65536);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::AddCustomContext("crc_update uses", crc_kernel_name());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  register_kernel("bytewise", crc_update_bytewise, true);
  register_kernel("slice16", crc_update_slice16, true);
#if BRENDLUM_X86_KERNELS
  register_kernel("pclmul", crc_update_pclmul, cpu_has_pclmul());
  register_kernel("vpclmul", crc_update_vpclmul, cpu_has_vpclmul());
  register_kernel("vpclmul256", crc_update_vpclmul256, cpu_has_vpclmul_avx2());
#endif
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
