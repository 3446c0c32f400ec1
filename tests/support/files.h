// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <string>

#include "check_pages.h"

// A fresh, empty directory of its own for one test, in the test framework's
// temporary directory; it is removed when the test program ends.
std::string make_temp_dir();

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
// The bytes of one of the encoders' files in tests/data.
std::string read_test_data(const char* name);

// What a walk prints for the file at `path`, run with `walk` on the file
// opened for reading and writing.
std::string walk_file(const std::string& path, bool (*walk)(std::FILE*, std::FILE*));
// The same for a stream the test has opened.
std::string walk_stream(std::FILE* file, bool (*walk)(std::FILE*, std::FILE*));
// What a walk that only looks prints for the file at `path`, opened for
// reading alone; *result (when given) gets its result.
std::string look_at_file(const std::string& path, walk_result* result = nullptr);
