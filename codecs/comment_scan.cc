// SPDX-License-Identifier: MIT
#include "comment_scan.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* comments_header = "Kommentar-Header";
constexpr const char* block_header_name = "Metadatenblock";
// Indexed by the block type from a FLAC block header. finish_block_header turns away type 0 and
// types above 6 before it looks here, which keeps the index inside the array.
constexpr const char* block_names[7] = {
    "Metadatenblock STREAMINFO", "Metadatenblock PADDING",        "Metadatenblock APPLICATION",
    "Metadatenblock SEEKTABLE",  "Metadatenblock VORBIS_COMMENT", "Metadatenblock CUESHEET",
    "Metadatenblock PICTURE",
};
constexpr const char* block_length_field = "Blocklaenge";
constexpr const char* block_type_field = "Blocktyp";
constexpr const char* last_flag_field = "Letzter-Block-Flag";
constexpr const char* name_field = "Kommentarname";
// Stands for a block end that is not known. The lengths read are at most 32 bits wide, so against
// this value the tests on room pass, and an overrun shows only when the packet ends.
constexpr std::uint64_t unbounded = UINT64_MAX;
constexpr std::uint32_t flac_padding = 1, flac_application = 2, flac_seektable = 3, flac_vorbis_comment = 4,
                        flac_cuesheet = 5, flac_picture = 6;
// A CUESHEET's fixed part: catalogue number, lead-in, flags and reserved
// bits, number of tracks.
constexpr std::uint64_t cuesheet_fixed = 128 + 8 + 259 + 1;
constexpr std::uint64_t most_picture_type = 20;

// Tells enter and take how a part is read: a nonzero number_bytes is counted down in `need` byte
// by byte, while 0 means a run measured by `left`. The prefix is the exception, with 0 here and
// its size from prefix_of.
struct part_facts {
  const char* field;
  bool text;
  std::uint32_t number_bytes;  // a number of so many bytes; 0: a run of bytes
};

part_facts facts_of(comment_part part) {
  switch (part) {
    case comment_part::prefix:
      return {"Kennung", false, 0};
    case comment_part::vendor_length:
      return {"Laenge der Herstellerkennung", false, 4};
    case comment_part::vendor:
      return {"Herstellerkennung", true, 0};
    case comment_part::count:
      return {"Zahl der Kommentare", false, 4};
    case comment_part::comment_length:
      return {"Kommentarlaenge", false, 4};
    case comment_part::comment:
      return {"Kommentartext", true, 0};
    case comment_part::framing:
      return {"Framing-Bit", false, 1};
    case comment_part::padding:
      return {"Fuellbytes", true, 0};
    case comment_part::end:
      return {"Rest nach den Kommentaren", false, 0};
    // The block header's four bytes also hold the type and the last-block flag; answer_if_asked
    // puts in those names when the byte asked about is the first one.
    case comment_part::block_header:
      return {block_length_field, false, 4};
    case comment_part::picture_type:
      return {"Bildtyp", false, 4};
    case comment_part::mime_length:
      return {"Laenge des MIME-Typs", false, 4};
    case comment_part::mime:
      return {"MIME-Typ", true, 0};
    case comment_part::description_length:
      return {"Laenge der Beschreibung", false, 4};
    case comment_part::description:
      return {"Beschreibung", true, 0};
    case comment_part::picture_size:
      return {"Bildmasse", false, 16};
    case comment_part::data_length:
      return {"Laenge der Bilddaten", false, 4};
    case comment_part::data:
      return {"Bilddaten", true, 0};
    case comment_part::application_id:
      return {"Anwendungs-ID", false, 4};
    case comment_part::application_data:
      return {"Anwendungsdaten", false, 0};
    case comment_part::seek_point:
      return {"Seekpunkte", false, 18};
    case comment_part::cuesheet:
      return {"Cuesheet", false, 0};
    case comment_part::block_padding:
      return {"Fuellbytes", true, 0};
    case comment_part::extra_header:
      return {"Zusatz-Header", false, 0};
  }
  return {"", false, 0};
}

// The bytes a comment header of `what` begins with.
struct prefix_bytes {
  const char* bytes;
  std::uint32_t size;
};
prefix_bytes prefix_of(codec what) {
  switch (what) {
    case codec::vorbis:
      return {"\x03vorbis", 7};
    case codec::opus:
      return {"OpusTags", 8};
    case codec::theora:
      return {"\x81theora", 7};
    // Codecs without a prefix get size 0, which start_comments takes as the sign to begin at the
    // vendor's length.
    default:
      return {"", 0};
  }
}

// Keeps the first field blamed. A non-null `failed` also ends the loop in scan_comments, so the
// part and position stay as they were at the fault.
bool fail(comment_scan* s, const char* field) {
  if (s->failed == nullptr) s->failed = field;
  return false;
}

// The bytes of the block (FLAC) or packet left after those scanned.
std::uint64_t room_left(const comment_scan& s) { return s.block_end == unbounded ? unbounded : s.block_end - s.at; }

// Declared ahead because enter and finish_part call each other: an empty run finishes inside
// enter, and finishing a part enters the next.
void finish_part(comment_scan* s);

// Goes on to `part`: a number, or a run of `left` bytes. A run of no bytes
// is finished at once, but for the parts that take whatever follows.
void enter(comment_scan* s, comment_part part, std::uint64_t left = 0) {
  s->part = part;
  s->word = 0;
  s->need = part == comment_part::prefix ? prefix_of(s->what).size : facts_of(part).number_bytes;
  s->left = left;
  const bool open_ended =
      part == comment_part::padding || part == comment_part::end || part == comment_part::extra_header;
  // Without this, an empty run at the packet's very end, such as picture data of length 0, would
  // wait for a byte that does not come and the packet would count as cut short. The chain of calls
  // stops at the next number, non-empty run or open-ended part, or at a failure.
  if (s->need == 0 && left == 0 && !open_ended) finish_part(s);
}

// A text of `length` bytes, whose length field is the part just read.
void enter_text(comment_scan* s, comment_part text, std::uint64_t length) {
  if (length > room_left(*s)) {
    fail(s, facts_of(s->part).field);
    return;
  }
  enter(s, text, length);
}

// What follows the comments, or the block's end.
void after_comments(comment_scan* s) {
  if (s->what == codec::flac) {
    enter(s, comment_part::end);
  } else if (s->what == codec::vorbis) {
    enter(s, comment_part::framing);
  } else {
    enter(s, s->what == codec::opus ? comment_part::padding : comment_part::end);
  }
}

void next_comment(comment_scan* s) {
  if (s->comments_left == 0) {
    after_comments(s);
    return;
  }
  // Counted down before the length is read, so comments_left holds the comments not yet begun.
  --s->comments_left;
  enter(s, comment_part::comment_length);
}

// The seek points so far rise by sample number, placeholders last.
bool seek_point_fits(comment_scan* s) {
  constexpr std::uint64_t placeholder = UINT64_MAX;
  if (s->word == placeholder) {
    s->seek_placeholders = true;
    return true;
  }
  // The count of points lets the first one be sample 0, though last_seek also starts at 0. After 0
  // and 44100, another 44100 does not rise and fails, as does an ordinary point after a
  // placeholder.
  const bool rises = !s->seek_placeholders && (s->seek_points == 0 || s->word > s->last_seek);
  s->last_seek = s->word;
  ++s->seek_points;
  return rises;
}

// Expects a type from 1 to 6, already checked, so the default case is PICTURE. block_end must be
// set by now, because the parts entered here measure their room against it.
void enter_block(comment_scan* s, std::uint32_t type, std::uint64_t length) {
  switch (type) {
    case flac_padding:
      enter(s, comment_part::block_padding, length);
      break;
    case flac_application:
      // The identifier takes 4 bytes, so this test also keeps the later subtraction block_end - at
      // from wrapping below zero.
      if (length < 4)
        fail(s, block_length_field);
      else
        enter(s, comment_part::application_id);
      break;
    case flac_seektable:
      // Whole points only: 54 bytes are three points, and 55 fail. This lets finish_part find the
      // table's end by testing at == block_end exactly.
      if (length % 18 != 0)
        fail(s, block_length_field);
      else if (length == 0)
        enter(s, comment_part::end);
      else
        enter(s, comment_part::seek_point);
      break;
    case flac_vorbis_comment:
      enter(s, comment_part::vendor_length);
      break;
    case flac_cuesheet:
      if (length < cuesheet_fixed)
        fail(s, block_length_field);
      else
        enter(s, comment_part::cuesheet, length);
      break;
    default:
      enter(s, comment_part::picture_type);
      break;
  }
}

void finish_block_header(comment_scan* s) {
  // The header was gathered high byte first. For bytes 86 00 00 22 the flags are 0x86, which gives
  // type 6 with the last-block flag set, and the length is 0x22 = 34, so block_end becomes 38.
  const auto flags = static_cast<std::uint32_t>(s->word >> 24);
  const std::uint64_t length = s->word & 0xFFFFFF;
  const std::uint32_t type = flags & 0x7F;
  if (type == 0 || type > flac_picture) {
    fail(s, block_type_field);
    return;
  }
  s->block_type = type;
  s->header = block_names[type];
  // A byte asked about in the block header was answered as it was read, before the type was known;
  // its answer is now given the block's own name.
  if (s->asked < 4) s->answer.header = s->header;
  if (s->last_flag_known && ((flags & 0x80) != 0) != s->last_flag_expected) {
    fail(s, last_flag_field);
    return;
  }
  s->block_end = 4 + length;
  enter_block(s, type, length);
}

// Numbers in FLAC's own fields are big-endian; in comments little-endian.
std::uint64_t number_value(const comment_scan& s) {
  if (s.what == codec::flac && s.block_type != flac_vorbis_comment) return s.word;
  std::uint64_t value = 0;
  for (std::uint32_t i = 0; i < 4; ++i) value |= (s.word >> (8 * (3 - i)) & 0xFF) << (8 * i);
  return value;
}

// Also called when the vendor or a comment text ends. `word` is 0 for those runs and the value is
// not used.
void finish_comment_number(comment_scan* s) {
  const std::uint64_t value = number_value(*s);
  switch (s->part) {
    case comment_part::vendor_length:
      enter_text(s, comment_part::vendor, value);
      break;
    case comment_part::vendor:
      enter(s, comment_part::count);
      break;
    case comment_part::count:
      s->comments_left = static_cast<std::uint32_t>(value);
      // Each comment takes at least its length's 4 bytes.
      if (value * 4 > room_left(*s)) {
        fail(s, facts_of(comment_part::count).field);
        return;
      }
      next_comment(s);
      break;
    case comment_part::comment_length:
      // s->at already lies past the length field, so this is the text's first byte. Both fields
      // are set before enter_text, which finishes an empty comment at once and reads name_seen.
      s->comment_start = s->at;
      s->name_seen = false;
      enter_text(s, comment_part::comment, value);
      break;
    default:
      // The comment's text has ended. An empty comment, or one without "=", still has name_seen
      // false here.
      if (!s->name_seen)
        fail(s, name_field);
      else
        next_comment(s);
      break;
  }
}

void finish_picture_part(comment_scan* s) {
  const std::uint64_t value = s->word;
  switch (s->part) {
    case comment_part::picture_type:
      if (value > most_picture_type)
        fail(s, facts_of(s->part).field);
      else
        enter(s, comment_part::mime_length);
      break;
    case comment_part::mime_length:
      enter_text(s, comment_part::mime, value);
      break;
    case comment_part::mime:
      enter(s, comment_part::description_length);
      break;
    case comment_part::description_length:
      enter_text(s, comment_part::description, value);
      break;
    case comment_part::description:
      enter(s, comment_part::picture_size);
      break;
    // These 16 bytes are more than `word` can hold, so the earlier ones are shifted out; the value
    // is not checked.
    case comment_part::picture_size:
      enter(s, comment_part::data_length);
      break;
    case comment_part::data_length:
      enter_text(s, comment_part::data, value);
      break;
    // The picture data has ended. Bytes of the block still to come are refused by take, as the end
    // part accepts none.
    default:
      enter(s, comment_part::end);
      break;
  }
}

void finish_part(comment_scan* s) {
  switch (s->part) {
    case comment_part::prefix:
      enter(s, comment_part::vendor_length);
      break;
    case comment_part::framing:
      // Only the lowest bit counts: 0x01 and 0x03 pass, 0x02 fails.
      if ((s->word & 1) == 0)
        fail(s, facts_of(s->part).field);
      else
        enter(s, comment_part::padding);
      break;
    case comment_part::block_header:
      finish_block_header(s);
      break;
    case comment_part::application_id:
      // What is left of the block after the identifier; for a block of length 4 this is 0, and
      // enter moves on to the end at once.
      enter(s, comment_part::application_data, s->block_end - s->at);
      break;
    case comment_part::seek_point:
      if (!seek_point_fits(s))
        fail(s, facts_of(s->part).field);
      else if (s->at == s->block_end)
        enter(s, comment_part::end);
      else
        enter(s, comment_part::seek_point);
      break;
    case comment_part::block_padding:
    case comment_part::application_data:
    case comment_part::cuesheet:
      enter(s, comment_part::end);
      break;
    case comment_part::picture_type:
    case comment_part::mime_length:
    case comment_part::mime:
    case comment_part::description_length:
    case comment_part::description:
    case comment_part::picture_size:
    case comment_part::data_length:
    case comment_part::data:
      finish_picture_part(s);
      break;
    default:
      finish_comment_number(s);
      break;
  }
}

// Notes where the byte asked about lies, when it is among the `n` bytes
// from s->at on.
void answer_if_asked(comment_scan* s, std::uint64_t n) {
  // The first test keeps the unsigned subtraction from wrapping. Callers must ask before they
  // advance s->at, which has to be the position of the first of the `n` bytes.
  if (s->asked < s->at || s->asked - s->at >= n) return;
  const part_facts facts = facts_of(s->part);
  const char* field = facts.field;
  // `need` is still 4 only at the header's first byte, where bit 7 is the last-block flag and the
  // lower bits are the type.
  if (s->part == comment_part::block_header && s->need == 4) {
    field = s->asked_bit == 7 ? last_flag_field : block_type_field;
  }
  s->answer = {facts.text, s->header, field};
}

// Takes a byte of the number being read.
void take_number_byte(comment_scan* s, unsigned char byte) {
  if (s->part == comment_part::prefix) {
    const prefix_bytes prefix = prefix_of(s->what);
    // `need` counts down from the prefix's size, so size - need is the index of this byte. The
    // cast matters for Theora's 0x81, which is negative where char is signed.
    if (byte != static_cast<unsigned char>(prefix.bytes[prefix.size - s->need])) {
      fail(s, facts_of(s->part).field);
      return;
    }
  }
  // A seek point's sample number is its first 8 bytes.
  if (s->part != comment_part::seek_point || s->need > 10) s->word = s->word << 8 | byte;
  --s->need;
  if (s->need == 0) finish_part(s);
}

// A comment is a name, an "=" and a value: of the `n` bytes of the
// comment's text at `piece`, those up to its "=" (all when none is among
// them). The "=" may not come first.
std::uint64_t up_to_name_end(comment_scan* s, const unsigned char* piece, std::uint64_t n) {
  const void* equals = std::memchr(piece, '=', static_cast<std::size_t>(n));
  if (equals == nullptr) return n;
  const auto before = static_cast<std::uint64_t>(static_cast<const unsigned char*>(equals) - piece);
  s->name_seen = s->at + before > s->comment_start;
  return before + 1;
}

// Scans some of the piece's bytes (at least one, unless the scan fails):
// how many.
std::size_t take(comment_scan* s, const unsigned char* piece, std::size_t size) {
  // Tested before the part is looked at, so no number or run reads beyond the block. Without a
  // known block_end this does not trigger.
  if (s->at >= s->block_end) {
    fail(s, block_length_field);  // the packet goes on past its block
    return 0;
  }
  if (s->part == comment_part::end) {
    fail(s, s->what == codec::flac ? block_length_field : facts_of(s->part).field);
    return 0;
  }
  if (s->need > 0) {
    answer_if_asked(s, 1);
    // Advanced before the byte is handled, because finishing a number may read s->at for the room
    // left or for a comment's start.
    ++s->at;
    take_number_byte(s, piece[0]);
    return 1;
  }
  const std::uint64_t open_ended =
      (s->part == comment_part::padding || s->part == comment_part::extra_header) ? unbounded : s->left;
  // The smallest of the run, the piece and the block's room: with 600000 bytes of a picture left
  // and a piece of 255, it takes 255 and waits for more.
  std::uint64_t n = std::min<std::uint64_t>({open_ended, size, room_left(*s)});
  // Until the name is seen, the run is cut just after an "=": "TITLE=Eins" in one piece is taken
  // as 6 bytes and then 4, and the value is not searched.
  if (s->part == comment_part::comment && !s->name_seen) n = up_to_name_end(s, piece, n);
  answer_if_asked(s, n);
  s->at += n;
  if (open_ended != unbounded) {
    s->left -= n;
    if (s->left == 0) finish_part(s);
  }
  return static_cast<std::size_t>(n);
}

// The field to blame when the packet ends in the middle of `part`.
const char* cut_short_field(const comment_scan& s) {
  if (s.what == codec::flac) {
    // The block is used up just where a comment's length should be read, so the count is at fault
    // and not the block's length.
    if (s.part == comment_part::comment_length && s.at == s.block_end) return facts_of(comment_part::count).field;
    return block_length_field;
  }
  switch (s.part) {
    case comment_part::vendor:
      return facts_of(comment_part::vendor_length).field;
    // Ended where a comment's length should be: more comments counted than
    // there are. Inside one: its length runs past the packet's end.
    case comment_part::comment_length:
      return facts_of(comment_part::count).field;
    case comment_part::comment:
      return facts_of(comment_part::comment_length).field;
    default:
      return facts_of(s.part).field;
  }
}

}  // namespace

void start_comments(comment_scan* scan, const stream_kind& kind, std::uint32_t index, std::uint64_t asked,
                    unsigned asked_bit) {
  *scan = comment_scan{};
  scan->what = kind.what;
  scan->index = index;
  scan->block_end = unbounded;
  scan->asked = asked;
  scan->asked_bit = asked_bit;
  const bool extra = kind.what == codec::speex && index >= 2;
  if (kind.what == codec::flac) {
    scan->header = block_header_name;
  } else if (extra) {
    scan->header = "Zusatz-Header";
  } else {
    scan->header = kind.what == codec::opus ? "OpusTags" : comments_header;
  }
  // The null field stands until the scan passes the byte asked about.
  scan->answer = {false, scan->header, nullptr};
  if (kind.what == codec::flac) {
    scan->last_flag_known = kind.header_count_known;
    // `index` counts from 0, so with 4 header packets the flag is expected on index 3.
    // finish_block_header ignores this when the count is not known.
    scan->last_flag_expected = index + 1 == kind.header_packets;
    enter(scan, comment_part::block_header);
  } else if (extra) {
    enter(scan, comment_part::extra_header);
  } else {
    enter(scan, prefix_of(kind.what).size == 0 ? comment_part::vendor_length : comment_part::prefix);
  }
}

void scan_comments(comment_scan* scan, const unsigned char* piece, std::size_t size) {
  // take may stop short of the piece's end, at the close of a part, so the rest is offered again
  // under the next part.
  while (size > 0 && scan->failed == nullptr) {
    const std::size_t n = take(scan, piece, size);
    piece += n;
    size -= n;
  }
}

header_verdict comments_verdict(const comment_scan& scan) {
  if (scan.failed != nullptr) return {false, scan.header, scan.failed};
  const bool open_ended = scan.part == comment_part::padding || scan.part == comment_part::extra_header;
  // In a FLAC block, reaching the end part is not enough: bytes the block's length promises but
  // the packet lacks leave `at` below block_end.
  const bool at_end = scan.part == comment_part::end && (scan.block_end == unbounded || scan.at == scan.block_end);
  if (open_ended || at_end) return {true, scan.header, nullptr};
  return {false, scan.header, cut_short_field(scan)};
}

bool comments_whole(const comment_scan& scan) { return comments_verdict(scan).whole; }

header_place comments_place(const comment_scan& scan) { return scan.answer; }
