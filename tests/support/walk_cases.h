// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

// The walk's table of cases: files of pages right and wrong, cut short, with
// junk and tails, and what brendlum makes of each.
struct walk_case {
  const char* name;
  std::string file;      // as it lies on disk before the walk
  std::string expected;  // what brendlum's walk prints
  std::string after;     // the file after brendlum's walk
  int look_status;       // brendlum-check's exit status for the file
};

std::vector<walk_case> walk_cases();
