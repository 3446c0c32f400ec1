// SPDX-License-Identifier: MIT
#pragma once

// brendlum: the banner, then the usage text when no file is named, else each
// named file walked and mended in turn (check_pages). Returns the exit
// status: 0 whenever the run comes to its end, whatever the files held, and
// whether or not the report's reader went away; 1 when the report could not
// be written or had to be kept out of a named file (every file is walked and
// mended all the same), when memory ran short, or when closed standard
// descriptors could not be held (then no file is opened).
int run(int argc, char* argv[]);
