// SPDX-License-Identifier: MIT
#pragma once

// The name of an errno value as <errno.h> gives it ("ENOENT"), for the JSON
// report; "E" and the number for one this table lacks.
const char* errno_name(int error, char (&spare)[16]);
