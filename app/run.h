// SPDX-License-Identifier: MIT
#pragma once

// The whole program: the banner, then the usage text when no file is named,
// else each named file walked in turn. Returns the exit status, always 0.
int run(int argc, char* argv[]);
