/*
 * Passes the name straight to fopen, so the index goes unused.
 */
#include "open_file.h"

std::FILE* open_file(int /*index*/, const char* name) { return std::fopen(name, "rb+"); }
