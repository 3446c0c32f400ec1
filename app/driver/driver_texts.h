// SPDX-License-Identifier: MIT
#pragma once

#include "language.h"
#include "message.h"

// The words both programs say, byte for byte, in every language
// (language.h): brendlum says the German ones alone, as single bytes of
// ISO 8859-1 (0xF6 is "ö"), which brendlum-check turns into UTF-8 in a
// UTF-8 locale (report.h).

// A name is printed exactly as the program got it (message.h).
inline constexpr texts cannot_open{"n",
                                   "Kann \"{1}\" nicht \xF6"
                                   "ffnen!",
                                   "Cannot open \"{1}\"!"};
inline constexpr texts examining{"n", "\nUntersuche Datei {1} ...\n", "\nExamining file {1} ...\n"};

// On standard error, when a closed standard descriptor cannot be held; the
// argument is the system's reason.
inline constexpr plain_texts cannot_hold_format{
    "Kann geschlossene Standardkanaele nicht belegen (%s)! Keine Datei untersucht.\n",
    "Cannot hold the closed standard descriptors (%s)! No file examined.\n"};

// On standard error, when a file cannot be opened for want of memory.
inline constexpr plain_texts out_of_memory_text{"Zu wenig Speicher! Nicht jede Datei wurde untersucht.\n",
                                                "Out of memory! Not every file was examined.\n"};

// On Windows, at the end of a run whose console window is its own (see
// console_wait.h), before the program waits for a key.
inline constexpr plain_texts wait_for_key_text{"\nFertig. Zum Schliessen des Fensters eine Taste druecken.",
                                               "\nDone. Press a key to close the window."};
