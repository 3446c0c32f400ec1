// SPDX-License-Identifier: MIT
#pragma once

// next.ogg, the file a case names after the one it is about: a right page,
// then a wrong one. Whatever befell the file before it, next.ogg is still
// walked, and brendlum mends its wrong page. The fixtures of cases that run
// the programs on a test folder derive from this.

#include <gtest/gtest.h>

#include <string>

#include "expected_lines.h"
#include "files.h"
#include "ogg_pages.h"

struct with_next_file : testing::Test {
  std::string dir = make_temp_dir();
  std::string good = make_page({100, 3}, 2, 0, 6);
  std::string right = last_of_stream(make_page({255, 255, 40}, 2, 1, 7));
  std::string wrong = spoil_checksum(right, 2);

  void put_next() const { write_file(dir + "/next.ogg", good + wrong); }
  // What brendlum says of next.ogg, and what brendlum-check says of it.
  std::string next_walk() const { return examining("next.ogg") + ok(1, good) + corrected(2, wrong, right); }
  std::string next_looked() const {
    return examining("next.ogg") + should_be(2, wrong, right) + closing("next.ogg", 2, 1);
  }
  void expect_next_mended() const { EXPECT_EQ(read_file(dir + "/next.ogg"), good + right) << "next.ogg"; }
};
