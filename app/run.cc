// SPDX-License-Identifier: MIT
#include "run.h"

#include <cstdio>
#include <memory>

#include "check_pages.h"
#include "open_file.h"
#include "texts.h"

namespace {

struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

int run(int argc, char* argv[]) {
  std::fputs(banner_text, stdout);
  if (argc <= 1) {
    std::fputs(usage_text, stdout);
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    const std::unique_ptr<std::FILE, file_closer> file(open_file(i, argv[i]));
    if (!file) {
      std::printf(cannot_open_format, argv[i]);
      continue;
    }
    std::printf(examining_format, argv[i]);
    check_pages(file.get());
  }
  return 0;
}
