// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "file_guard.h"
#include "finding_json.h"
#include "findings.h"
#include "held_memory.h"
#include "language.h"
#include "repair_plan.h"
#include "walk_text.h"

// brendlum-repair walks a file once, and holds what it would write and say
// until the file's end: a verdict on a checksum variant, a serial number or
// stream headers may be taken back by any later page, and the undo journal
// must reach the disk before the writes it holds, with one fsync for the
// whole file (or a few stages of a large one) rather than one for each
// block. So the walk only plans: it keeps
// each wrong page's plan, the write that takes (where it goes, the bytes
// old and new, and the page as it was read, by its checksum), and the lines
// of the look, which it does not print yet. At the end the verdicts the
// whole file took back are left, the writes are recorded in the journal and
// made (check_pages.h, finish_held_repairs), and the lines go out with each
// page's repair line after the look's.
//
// What the walk holds grows with the wrong pages: about 300 bytes each.
// Beyond `most` it gives up, having written and printed nothing, and the
// repair walks the file twice instead (repair_file.h): once to look, once
// to write.

// A wrong page's repair as planned, and what its line needs once the write
// is made.
struct page_repair {
  std::uint64_t line_end;  // in the text: where the look's lines of the page end
  std::uint32_t page_number;
  repair_step step;
  finding cause;
  std::uint32_t computed;  // the checksum the page should carry
  std::uint64_t byte;      // a bit: its byte in the file
  int bit;
  unsigned char before;  // a tag's text kept: the byte before its bit flipped
  std::size_t write;     // among the writes in hand
  // A repair that holds makes the look's own line of the page when it
  // prints it, which then goes at line_end: its values beside those above.
  bool look_held;
  bool comma;  // in JSON, after one before it
  std::uint32_t stored;
  std::uint64_t page_offset;
  std::uint64_t value;  // the old value of a field, or a bit's byte
  const char* header;
  const char* field;
};

// The look's line of a wrong page whose repair holds it, at `at`, with the
// repair's line: in JSON, its object with the repair's members inside.
char* put_held_lines(char* at, const page_repair& repair, file_outcome outcome, bool dry_run, walk_words words);

// The write of a page the walk has read on past: where it goes, the bytes
// there as read and those to be, and the page as it was read, told by the
// checksum its bytes give (page_view.h).
struct held_write {
  std::int64_t page;  // the page's offset in the file
  std::uint32_t page_size;
  std::uint32_t page_checksum;
  std::uint32_t field;  // the write's offset in the page
  unsigned char size;   // 1 to 4
  unsigned char old_bytes[4];
  unsigned char right[4];
  file_outcome outcome;
};

struct held_page {
  page_repair repair;
  held_write write;  // where repair.step is not to leave the page
};

// The held pages, in blocks (held_memory.h): they grow without a copy of
// what they hold.
struct held_pages {
  static constexpr std::size_t per_block = held_block_size / sizeof(held_page);
  std::vector<held_page*> blocks;
  std::size_t count = 0;

  held_pages() = default;
  held_pages(const held_pages&) = delete;
  held_pages& operator=(const held_pages&) = delete;
  ~held_pages();  // gives the blocks back

  std::size_t size() const { return count; }
  held_page& operator[](std::size_t k) { return blocks[k / per_block][k % per_block]; }
  const held_page& operator[](std::size_t k) const { return blocks[k / per_block][k % per_block]; }
};

struct repair_hold {
  std::size_t most = std::size_t{128} << 20;  // bytes of text and pages
  bool gave_up = false;
  std::string text;  // the file's lines, but the repairs', from its first
  held_pages pages;
  file_times times{};  // the file's as the walk began
};

// Empties `hold` for the next file.
void clear_hold(repair_hold* hold);

// Adds the `size` bytes at `text` to what `hold` holds, and `page`; false,
// and nothing held any more, when that would be more than hold->most or
// memory is short.
bool hold_text(repair_hold* hold, const char* text, std::size_t size);
bool hold_page(repair_hold* hold, const held_page& page);

// A repair's line of what became of a wrong page, at `at`: what was done,
// with `outcome` the write's, or why nothing was; in JSON, the members of
// the page's object. Returns its end.
char* put_repair_line(char* at, const page_repair& repair, file_outcome outcome, bool dry_run, walk_words words);
// The longest line put_repair_line() puts.
constexpr std::size_t longest_repair_line() {
  std::size_t most = longest(write_failed);
  for (const repair_lines& lines : {restamp_lines, set_back_lines, text_kept_lines})
    most = std::max({most, longest(lines.done), longest(lines.dry_run)});
  for (const texts& line : left_lines) most = std::max(most, longest(line));
  return std::max({most, longest(repair_json_done), longest(repair_json_text_kept), longest(repair_json_left)});
}

// The verdicts the whole file's findings take back, left; returns how many
// writes are still planned.
std::size_t settle_held(repair_hold* hold, const file_findings& found);
