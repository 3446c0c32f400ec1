// SPDX-License-Identifier: MIT
#pragma once

#include "message.h"

// The words both programs say, byte for byte: German, as single bytes of
// ISO 8859-1 (0xF6 is "ö"), which brendlum-check turns into UTF-8 in a
// UTF-8 locale (report.h).

// A name is printed exactly as the program got it (message.h).
inline constexpr message cannot_open{
    "Kann \"{1}\" nicht \xF6"
    "ffnen!",
    "n"};
inline constexpr message examining{"\nUntersuche Datei {1} ...\n", "n"};

// On standard error, when a closed standard descriptor cannot be held; the
// argument is the system's reason.
inline constexpr char cannot_hold_format[] =
    "Kann geschlossene Standardkanaele nicht belegen (%s)! Keine Datei untersucht.\n";

// On standard error, when a file cannot be opened for want of memory.
inline constexpr char out_of_memory_text[] = "Zu wenig Speicher! Nicht jede Datei wurde untersucht.\n";

// On Windows, at the end of a run whose console window is its own (see
// console_wait.h), before the program waits for a key.
inline constexpr char wait_for_key_text[] = "\nFertig. Zum Schliessen des Fensters eine Taste druecken.";
