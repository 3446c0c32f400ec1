// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstdio>

#include "file_guard.h"
#include "findings.h"
#include "language.h"
#include "repair_hold.h"
#include "walk_end.h"

// The mending walk, brendlum's: walks the Ogg pages of `file` from its first
// byte, one after the other, prints a line for each to `out`, and mends each
// wrong checksum. brendlum-check's look is the same walk that never writes:
// walk_pages() with walk_mode::look, below.
//
// A page whose stored checksum is wrong gets the right one written over its
// four checksum bytes; nothing else in the file is ever written. The walk
// ends at the end of the file, at the first page start without "OggS", at a
// page the file holds only in part, at a failed read, or when another
// program changes the file (file_guard.h). `file` must be open for reading
// and writing in binary mode (on Windows so that nobody else may write it);
// the caller closes it. Returns true when a correction was written, so that
// the caller knows to check that closing the file succeeds.
bool check_pages(std::FILE* file, std::FILE* out = stdout);

// Readies the program for check_pages, once, before it opens a file: a
// SIGBUS that another process sends changes nothing from then on.
void ready_to_mend();

// What the walk does with the pages it finds.
enum class walk_mode {
  mend,    // check_pages: a line for every page, and every wrong checksum mended
  look,    // a line only for each wrong page, with the checksum it should carry
           // and why it is wrong, as far as the checksum tells (wrong_page.h):
           // "... Page N: chksum=XXXXXXXX falsch, richtig waere YYYYYYYY; ...",
           // and a line for each other finding that has one (findings.h); it
           // passes over an ID3 tag before the first page.
           // The file is never written nor taken (file_guard.h), so it may be
           // open for reading only.
  repair,  // brendlum-repair's: the look, its lines and findings, and for each
           // wrong page what repair_plan.h allows, written (file_guard.h)
           // after its record in the undo journal, with a line saying what
           // was done or why nothing was (walk_text.h). Needs a
           // repair_request; with dry_run the file is never written nor
           // taken.
};

// The undo journal of a repair (brendlum-repair's journal.h), as the walk
// sees it: each batch of writes into `file` is handed to it before any of
// them is made; with dry_run, each batch the plan would write. False when
// they cannot be recorded: then none of them is made, and the walk ends
// (walk_end::no_journal).
struct repair_journal {
  void* context = nullptr;
  bool (*record)(void* context, std::FILE* file, const planned_write* writes, std::size_t count) = nullptr;
  // A repair that holds its writes: what is recorded so far handed to the
  // disk, at once (sync) or begun beside the writes recorded before and
  // waited for before the writes it is for. False when it cannot be.
  bool (*sync)(void* context) = nullptr;
  bool (*begin_sync)(void* context) = nullptr;
  bool (*end_sync)(void* context) = nullptr;
};

struct repair_request {
  bool dry_run = false;
  // A walk that writes as it goes: what a look over the whole file found
  // first, whose explanations the rest of the file takes back are not
  // written on.
  file_findings looked{};
  repair_journal journal{};
  // Where the walk holds its plans, writes and lines to the file's end
  // (repair_hold.h), which finish_held_repairs() then writes and prints;
  // null for a walk that writes as it goes, with `looked` known.
  repair_hold* hold = nullptr;
};

struct walk_result {
  std::uint64_t pages_checked;  // whole pages whose checksum was compared
  std::uint64_t pages_wrong;    // of those, the ones whose checksum was wrong
  walk_end end;
  bool wrote;                // a correction was written
  std::uint64_t bytes_read;  // from the file
  // What a look found (findings.h): each wrong page by its reason and as a
  // wrong page, and all else; a mending walk finds nothing.
  file_findings found;
  // A repair: the wrong pages given their checksum, those with a bit set
  // back, and those left (also where a write failed or was not made); with
  // dry_run, those that would be.
  std::uint64_t pages_restamped;
  std::uint64_t pages_set_back;
  std::uint64_t pages_left;
};

// The walk of check_pages, in either mode, on the same pages and with the
// same page numbers and endings. A look with no `out` prints nothing.
walk_result walk_pages(std::FILE* file, std::FILE* out, walk_mode mode, walk_words words = {},
                       const repair_request* repair = nullptr);

// Counts what became of a wrong page that a repair planned `repair` for,
// its write's outcome `outcome`: re-stamped, set back, or left.
void count_repaired(walk_result* walk, const page_repair& repair, file_outcome outcome, bool dry_run);

// The end of a repair that held its plans (repair_request::hold): the
// verdicts the whole file took back are left (settle_held, called first), the
// writes are recorded in the journal, which reaches the disk, and made in
// `file`, open to be written (none where it is null), through the guard,
// which compares the file's times with those the walk began with; and the
// lines go out to `out` in order, each page's repair line after the look's.
// `walk` gets the counts of what became of the wrong pages, and how the
// writes ended when they did not all go in.
void finish_held_repairs(std::FILE* file, std::FILE* out, walk_words words, const repair_request& repair,
                         walk_result* walk);

// What the walk under way has counted and found so far, as far as the lines
// it has printed tell (null when none is under way): for a program that a
// signal ends in the middle of a file (end_request.h), which takes effect
// only where those agree, to say what became of the file until then.
const walk_result* walk_under_way();
