// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>

// Walks the Ogg pages of `file` from its first byte, one after the other,
// and prints a line for each to `out`. A page whose stored checksum is wrong
// gets the right one written over its four checksum bytes; nothing else in
// the file is ever written. The walk ends at the end of the file, at the
// first page start without "OggS", at a page the file holds only in part, at
// a failed read, or when another program changes the file (file_guard.h). `file` must be open for reading and writing in binary mode
// (on Windows so that nobody else may write it); the caller closes it.
// Returns true when a correction was written, so that the caller knows to
// check that closing the file succeeds.
bool check_pages(std::FILE* file, std::FILE* out = stdout);
