// SPDX-License-Identifier: MIT
#pragma once

// The whole program: the banner, then the usage text when no file is named,
// else each named file walked in turn. Returns the exit status: 0, whatever
// the files held, or 1 when the report could not be written (a reader that
// has gone aside) and the walks were done without it.
int run(int argc, char* argv[]);
