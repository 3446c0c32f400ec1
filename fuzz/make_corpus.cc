// SPDX-License-Identifier: MIT
// Writes the seed corpus into the folder named: a few files of each kind of
// page the walk meets. Run after changing it, and commit what it writes:
//   cmake --build build --target make_corpus && build/fuzz/make_corpus fuzz/corpus

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ogg_pages.h"

namespace {

// Placed so that it begins `distance` bytes before the walk's 256 KiB block
// boundary (see fuzz_walk.cc).
std::string at_boundary(unsigned distance, const std::string& bytes) {
  return std::string("@") + static_cast<char>(distance & 0xFF) + static_cast<char>(distance >> 8) + bytes;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_corpus FOLDER\n");
    return 2;
  }
  const std::string a = make_page({10, 20}, 1, 0, 1);
  const std::string b = make_page({255, 255, 3}, 1, 1, 2);
  const std::string c = make_page({}, 2, 0, 3);  // n = 0
  const std::string d = make_page({0, 0, 0}, 2, 1, 4);
  const std::string big = make_page(std::vector<int>(255, 255), 3, 5, 5);  // 65,307 bytes
  const std::string body3 = make_page({255, 255, 255}, 4, 2, 6);

  const std::vector<std::pair<const char*, std::string>> seeds = {
      {"right", a + b + c + d},
      {"wrong", spoil_checksum(a, 0) + b + spoil_checksum(c, 3) + spoil_checksum(b, 1)},
      {"n0", c + spoil_checksum(make_page({}, 2, 1, 7), 2) + d},
      {"largest", spoil_checksum(big, 3) + a},
      {"partial_header", a + spoil_checksum(b).substr(0, 20)},
      {"partial_table", a + spoil_checksum(b).substr(0, 28)},
      {"partial_body", a + spoil_checksum(b).substr(0, b.size() - 1)},
      {"junk_after_pages", a + spoil_checksum(b) + "junk!"},
      {"junk", std::string("RIFF\x24\x08\0\0WAVEfmt ", 16)},
      {"tail", spoil_checksum(a) + "OggS"},
      {"boundary_in_header", at_boundary(10, spoil_checksum(b) + a)},
      {"boundary_in_table", at_boundary(28, spoil_checksum(b) + a)},
      {"boundary_in_body", at_boundary(100, spoil_checksum(body3) + a)},
      {"boundary_at_end", at_boundary(static_cast<unsigned>(b.size()), spoil_checksum(b))},
      {"boundary_partial", at_boundary(50, spoil_checksum(body3).substr(0, 600))},
      {"boundary_largest", at_boundary(1000, spoil_checksum(big) + a)},
  };
  for (const auto& [name, bytes] : seeds) {
    std::ofstream out(std::string(argv[1]) + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", name);
      return 1;
    }
  }
  return 0;
}
