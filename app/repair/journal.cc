// SPDX-License-Identifier: MIT
#include "journal.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

namespace {

// Turns planned writes into text lines that can be read back to undo them, and tracks which of
// these lines have reached the disk. The first record creates the journal, and a file line goes in
// whenever the walked file changes, so each write line belongs to the file line above it.
// Recording only fills the stream; a sync must follow before the writes are made. A failure sticks
// in the shared journal state, and later recording is refused. Reading back accepts exactly the
// form the writers produce.
constexpr char first_line[] = "brendlum-repair journal 1\n";

std::string hex_of(const unsigned char* bytes, std::size_t size) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * size);
  for (std::size_t i = 0; i < size; ++i) {
    hex += digits[bytes[i] >> 4];
    hex += digits[bytes[i] & 0xF];
  }
  return hex;
}

// Accepts only the lower-case digits hex_of writes, in pairs: "4f" gives 4 * 16 + 15 = 79. After a
// bad digit, the bytes decoded before it stay in the output.
bool bytes_of(const std::string& hex, std::string* bytes) {
  if (hex.size() % 2 != 0) return false;
  bytes->clear();
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    unsigned value = 0;
    for (std::size_t k = i; k < i + 2; ++k) {
      const char c = hex[k];
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (digit < 0) return false;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    *bytes += static_cast<char>(value);
  }
  return true;
}

// Keeps the first reason, since a later failure may only follow from it. EIO stands in when errno
// is zero, so a failed journal never carries error 0. It returns false so that callers can return
// its result directly.
bool fail(undo_journal* journal) {
  journal->failed = true;
  if (journal->error == 0) journal->error = errno != 0 ? errno : EIO;
  return false;
}

bool open_journal(undo_journal* journal) {
  errno = 0;
  journal->file = create_journal_file(journal->name);
  // Another run begun in the same second: a number after the time.
  const std::string stem = journal->name.substr(0, journal->name.size() - std::strlen(".journal"));
  // Only a name made from the time is varied, and only while the name is taken: a stem ending in
  // -120000 is tried next as -120000-2, up to -99. Any other error ends the tries at once.
  for (int n = 2; journal->file == nullptr && !journal->named && errno == EEXIST && n < 100; ++n) {
    journal->name = stem + "-" + std::to_string(n) + ".journal";
    journal->file = create_journal_file(journal->name);
  }
  if (journal->file == nullptr) return fail(journal);
  // A large file's journal holds a line for each of its pages: written in
  // large parts, it costs few calls.
  std::setvbuf(journal->file, nullptr, _IOFBF, std::size_t{1} << 20);
  // The header goes out after setvbuf, which must come before any other operation on the stream.
  return std::fputs(first_line, journal->file) >= 0 || fail(journal);
}

// A write's line, made without the heap: the journal of a large file
// holds one for each of its pages.
bool put_write_line(std::FILE* out, std::int64_t offset, const unsigned char* old_bytes, const unsigned char* new_bytes,
                    std::size_t size) {
  static constexpr char digits[] = "0123456789abcdef";
  // With four bytes a side the line needs at most 6 + 20 + 2 * 9 + 1 = 45 characters, so it fits.
  // A larger size would need a larger array.
  char line[64] = "write ";
  char* at = line + 6;
  char decimal[24];
  // The digits come out last first, so they are filled in from the end of the array; do-while
  // gives offset 0 its one digit.
  char* d = decimal + sizeof decimal;
  auto value = static_cast<std::uint64_t>(offset);
  do {
    *--d = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  at = std::copy(d, decimal + sizeof decimal, at);
  for (const unsigned char* bytes : {old_bytes, new_bytes}) {
    *at++ = ' ';
    for (std::size_t i = 0; i < size; ++i) {
      *at++ = digits[bytes[i] >> 4];
      *at++ = digits[bytes[i] & 0xF];
    }
  }
  *at++ = '\n';
  const auto length = static_cast<std::size_t>(at - line);
  return std::fwrite(line, 1, length, out) == length;
}

bool put_file_line(undo_journal* journal, std::FILE* file) {
  const journal_identity id = journal_identity_of(file);
  if (!id.known) return fail(journal);
  // In hex, a name with spaces or line breaks still stays one field on one line.
  const std::string name = full_name_of(file, journal->shown.c_str());
  const int put = std::fprintf(
      journal->file, "file %" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %s\n",
      id.device, id.inode, id.size, id.modified_s, id.modified_ns, id.changed_s, id.changed_ns,
      hex_of(reinterpret_cast<const unsigned char*>(name.data()), name.size()).c_str());
  if (put < 0) return fail(journal);
  // Set only once the line is written, so that no write is taken to belong to a file line that
  // failed.
  journal->for_file = file;
  return true;
}

}  // namespace

std::string journal_name_for(std::int64_t when) {
  const std::string folder = journal_folder();
  if (folder.empty()) return {};
  const auto seconds = static_cast<std::time_t>(when);
  std::tm utc{};
#if defined(_WIN32)
  gmtime_s(&utc, &seconds);
  const char separator = '\\';
#else
  gmtime_r(&seconds, &utc);
  const char separator = '/';
#endif
  char stamp[64];
  std::strftime(stamp, sizeof stamp, "brendlum-repair-%Y%m%d-%H%M%S.journal", &utc);
  return folder + separator + stamp;
}

bool record_writes(undo_journal* journal, std::FILE* file, const planned_write* writes, std::size_t count) {
  if (journal->failed) return false;
  if (journal->file == nullptr && !open_journal(journal)) return false;
  // What was recorded ahead for the previous file means nothing for this one, so the list and its
  // position start afresh with the new file line.
  if (journal->for_file != file) {
    if (!put_file_line(journal, file)) return false;
    journal->ahead.clear();
    journal->next = 0;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const planned_write& w = writes[i];
    // The field is counted from the start of the span: a span at 1000 with field 5 gives offset
    // 1005, and its old bytes start at bytes + 5.
    const std::int64_t offset = w.span.offset + static_cast<std::int64_t>(w.field);
    if (!put_write_line(journal->file, offset, w.span.bytes + w.field, w.right, w.size)) return fail(journal);
  }
  journal->writes += count;
  journal->unsynced = true;
  return true;
}

bool record_ahead(undo_journal* journal, std::FILE* file, const planned_write* writes, std::size_t count) {
  if (!record_writes(journal, file, writes, count)) return false;
  for (std::size_t i = 0; i < count; ++i) {
    const planned_write& w = writes[i];
    undo_journal::recorded r{w.span.offset + static_cast<std::int64_t>(w.field), w.size, {}, {}};
    // The bytes are copied, so the later comparison does not depend on the caller's buffers. Each
    // array takes four bytes, so w.size must not exceed that.
    std::memcpy(r.old_bytes, w.span.bytes + w.field, w.size);
    std::memcpy(r.new_bytes, w.right, w.size);
    journal->ahead.push_back(r);
  }
  return true;
}

bool sync_journal(undo_journal* journal) {
  if (journal->failed) return false;
  // This also covers a journal not yet made, whose file is still null: only a finished record sets
  // unsynced.
  if (!journal->unsynced) return true;
  errno = 0;
  if (!sync_to_disk(journal->file)) return fail(journal);
  journal->unsynced = false;
  journal->synced = true;
  return true;
}

bool begin_journal_sync(undo_journal* journal) {
  if (journal->failed) return false;
  errno = 0;
  if (!begin_sync(journal->file)) return fail(journal);
  return true;
}

// Clears the mark for all records, so none may be added between the beginning of the sync and this
// call.
bool end_journal_sync(undo_journal* journal) {
  errno = 0;
  if (!end_sync()) return fail(journal);
  journal->unsynced = false;
  journal->synced = true;
  return true;
}

bool record_batch(undo_journal* journal, std::FILE* file, const planned_write* writes, std::size_t count) {
  // The position only moves forward, so writes must come in rising offset order. With 100, 200 and
  // 300 recorded, a write at 200 skips 100 and matches; one at 250 stops at 300 and does not. The
  // old and new bytes must match too, or the undo would work from the wrong ones.
  const auto recorded_ahead = [journal](const planned_write& w) {
    const std::int64_t offset = w.span.offset + static_cast<std::int64_t>(w.field);
    const std::vector<undo_journal::recorded>& ahead = journal->ahead;
    while (journal->next < ahead.size() && ahead[journal->next].offset < offset) ++journal->next;
    if (journal->next == ahead.size()) return false;
    const undo_journal::recorded& r = ahead[journal->next];
    return r.offset == offset && r.size == w.size && std::memcmp(r.old_bytes, w.span.bytes + w.field, w.size) == 0 &&
           std::memcmp(r.new_bytes, w.right, w.size) == 0;
  };
  if (journal->for_file == file) {
    bool all = true;
    for (std::size_t i = 0; i < count && all; ++i) all = recorded_ahead(writes[i]);
    // The first walk's records may still be waiting for the disk; once they are there, this costs
    // no further sync.
    if (all) return sync_journal(journal);
  }
  // Not all planned ahead: the batch recorded now, and on the disk.
  const std::vector<undo_journal::recorded> kept = journal->ahead;
  const std::size_t next = journal->next;
  // The whole batch is recorded, so a write already recorded ahead gets a second line.
  if (!record_ahead(journal, file, writes, count) || !sync_journal(journal)) return false;
  // record_ahead put the batch at the end of the list, out of offset order; the first walk's list
  // is put back for the batches still to come.
  journal->ahead = kept;
  journal->next = next;
  return true;
}

bool close_journal(undo_journal* journal) {
  if (journal->file == nullptr) return !journal->failed;
  errno = 0;
  const bool synced = sync_to_disk(journal->file);
  // Saved before fclose, which may change errno; the reason from fclose counts only when the sync
  // succeeded.
  int error = errno;
  const bool closed = std::fclose(journal->file) == 0;
  if (synced && !closed) error = errno;
  journal->file = nullptr;
  if (synced && closed) return !journal->failed;
  journal->failed = true;
  journal->error = error != 0 ? error : EIO;
  return false;
}

// On false, files may already hold the entries read before the bad line, so the caller should not
// use them.
bool read_journal(const char* name, std::vector<journal_file>* files) {
  std::ifstream in(name, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line) || line + "\n" != first_line) return false;
  while (std::getline(in, line)) {
    // A last line cut by a crash (no line break after it) tells nothing.
    if (in.eof()) break;
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "file") {
      journal_file f{};
      std::string hex;
      f.identity.known = true;
      fields >> f.identity.device >> f.identity.inode >> f.identity.size >> f.identity.modified_s >>
          f.identity.modified_ns >> f.identity.changed_s >> f.identity.changed_ns >> hex;
      if (!fields || !bytes_of(hex, &f.name)) return false;
      files->push_back(std::move(f));
    } else if (kind == "write" && !files->empty()) {
      journal_change change{};
      std::string old_hex;
      std::string new_hex;
      fields >> change.offset >> old_hex >> new_hex;
      // Old and new bytes must be equally long, as a change replaces bytes in place.
      if (!fields || !bytes_of(old_hex, &change.old_bytes) || !bytes_of(new_hex, &change.new_bytes) ||
          change.old_bytes.size() != change.new_bytes.size())
        return false;
      files->back().changes.push_back(std::move(change));
    } else {
      return false;
    }
  }
  return true;
}
