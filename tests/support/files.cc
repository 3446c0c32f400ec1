// SPDX-License-Identifier: MIT
#include "files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <system_error>
#include <vector>

namespace {

// The directories this process made, removed when it ends.
struct made_dirs {
  std::vector<std::string> paths;
  made_dirs() = default;
  made_dirs(const made_dirs&) = delete;
  made_dirs& operator=(const made_dirs&) = delete;
  ~made_dirs() {
    for (const std::string& path : paths) {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  }
};
made_dirs made;

}  // namespace

std::string make_temp_dir() {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = "brendlum";
  if (test != nullptr) name += std::string("_") + test->test_suite_name() + "_" + test->name();
  std::replace(name.begin(), name.end(), '/', '_');
  // A name of its own: test runs of other builds, or of other people, may
  // run the same test at the same time. Making the directory fails when the
  // name is taken.
  static std::mt19937 pick(std::random_device{}());
  for (int tries = 0; tries < 100; ++tries) {
    std::string dir =
        (std::filesystem::path(testing::TempDir()) / (name + "_" + std::to_string(pick() % 1000000))).string();
    std::error_code error;
    if (std::filesystem::create_directory(dir, error)) {
      made.paths.push_back(dir);
      return dir;
    }
  }
  ADD_FAILURE() << "cannot make a directory for " << name << " in " << testing::TempDir();
  return testing::TempDir();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string read_test_data(const char* name) {
  std::string path = BRENDLUM_TEST_DATA;
  path += '/';
  path += name;
  return read_file(path);
}

namespace {

// A stream for a walk's report, read back afterwards.
std::FILE* scratch_stream() {
#ifdef _WIN32
  // The C runtime's tmpfile() makes its file in the root folder of the
  // drive, which a user may not write.
  static const std::string dir = make_temp_dir();
  static int made_files = 0;
  return std::fopen((dir + "/report" + std::to_string(++made_files)).c_str(), "w+b");
#else
  return std::tmpfile();
#endif
}

std::string text_of(std::FILE* out) {
  std::fseek(out, 0, SEEK_SET);
  std::string text;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, out)) > 0;) text.append(chunk, n);
  return text;
}

}  // namespace

std::string walk_stream(std::FILE* file, bool (*walk)(std::FILE*, std::FILE*)) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(scratch_stream(), std::fclose);
  walk(file, out.get());
  return text_of(out.get());
}

std::string walk_file(const std::string& path, bool (*walk)(std::FILE*, std::FILE*)) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb+"), std::fclose);
  if (!file) {
    ADD_FAILURE() << "cannot open " << path;
    return {};
  }
  return walk_stream(file.get(), walk);
}

std::string look_at_file(const std::string& path, walk_result* result) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) {
    ADD_FAILURE() << "cannot open " << path;
    return {};
  }
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(scratch_stream(), std::fclose);
  const walk_result walked = walk_pages(file.get(), out.get(), walk_mode::look);
  if (result != nullptr) *result = walked;
  return text_of(out.get());
}
