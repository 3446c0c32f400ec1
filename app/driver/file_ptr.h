// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <memory>

// A stream that closes itself.
struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;
