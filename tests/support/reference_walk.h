// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>

// The page walk done the plain way, for comparison with the real one: each
// page read twice through the stream (its header and segment table, then the
// whole page), its checksum taken one byte at a time, each correction written
// and flushed through the stream. It prints exactly what the real walk prints
// and writes exactly the bytes it writes. True when it wrote a correction.
bool reference_walk(std::FILE* file, std::FILE* out);
