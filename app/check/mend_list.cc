// SPDX-License-Identifier: MIT
#include "mend_list.h"

#include <cerrno>
#include <cstring>

#include "check_stop.h"
#include "identity.h"

namespace {

// Names written together to a file: many at a time, so that a library with
// many wrong files does not cost a write each.
constexpr std::size_t list_batch_size = std::size_t{64} * 1024;

bool write_waiting(mend_list* list) {
  if (list->waiting.empty()) return true;
  errno = 0;
  const std::size_t wrote = write_list(list->file.get(), list->waiting.data(), list->waiting.size());
  if (wrote == list->waiting.size()) {
    list->written += wrote;
    list->waiting.clear();
    return true;
  }
  // Part of a batch went out (a full disk, a file size limit): the file is
  // cut back to the names before it.
  const int error = errno != 0 ? errno : EIO;
  cut_list(list->file.get(), list->written);
  errno = error;
  return false;
}

// Where an ID3v2 tag that `start` (its first ten bytes) begins ends: its
// header, its size (seven bits a byte), and the footer that a flag tells
// of; 0 when `start` is no such tag.
long id3v2_end(const unsigned char* start) {
  if (std::memcmp(start, "ID3", 3) != 0 || start[3] == 0xFF || start[4] == 0xFF) return 0;
  long size = 0;
  for (int i = 6; i < 10; ++i) {
    if ((start[i] & 0x80) != 0) return 0;
    size = size * 128 + start[i];
  }
  return 10 + size + ((start[5] & 0x10) != 0 ? 10 : 0);
}

// Whether the list's file is somebody's Ogg file, never a list this program
// wrote, which emptying would destroy: one that was there with an Ogg file's
// name (`-l song.ogg Music` takes song.ogg for the list, and so does a list
// named inside a walked folder), or one that begins with an Ogg page, also
// after an ID3v2 tag.
bool holds_ogg_file(const check_options& options, char* const argv[], const mend_list& list, bool existed) {
  // Only a file can hold one: a pipe (`--list=>(...)`) or a device is never
  // read.
  if (!identity_of_output(fileno(list.file.get())).known) return false;
  if (existed && has_ogg_extension(options.list, std::strlen(options.list))) return true;
  const file_ptr reading(open_list_to_read(options, argv));
  if (!reading || !same_file(identity_of_open(reading.get()), list.identity)) return false;
  unsigned char start[10];
  const std::size_t got = std::fread(start, 1, sizeof start, reading.get());
  if (got >= 4 && std::memcmp(start, "OggS", 4) == 0) return true;
  const long tag_end = got == sizeof start ? id3v2_end(start) : 0;
  char after_tag[4];
  return tag_end > 0 && std::fseek(reading.get(), tag_end, SEEK_SET) == 0 &&
         std::fread(after_tag, 1, sizeof after_tag, reading.get()) == sizeof after_tag &&
         std::memcmp(after_tag, "OggS", 4) == 0;
}

// Why the list, open, may not be written; `opened` when it may.
list_opening refusal(const check_options& options, char* const argv[], const mend_list& list, bool existed) {
  for (const int index : options.names) {
    if (same_file(list.identity, identity_of_argument({index, argv[index]}))) return list_opening::is_named;
  }
  // Its names would mix with the report, which would be lost.
  if (same_file(list.identity, identity_of_channel(1))) return list_opening::is_report;
  // A message would glue itself to the next name, which xargs would then
  // take as one.
  if (same_file(list.identity, identity_of_channel(2))) return list_opening::is_errors;
  if (holds_ogg_file(options, argv, list, existed)) return list_opening::is_ogg_file;
  return list_opening::opened;
}

}  // namespace

list_opening open_mend_list(const check_options& options, char* const argv[], mend_list* list) {
  bool existed = false;
  list->name = options.list;
  list->file.reset(open_list_unemptied(options, argv, &existed));
  if (!list->file) return list_opening::failed;
  list->identity = identity_of_open(list->file.get());
  if (const list_opening refused = refusal(options, argv, *list, existed); refused != list_opening::opened) {
    list->file.reset();
    return refused;
  }
  if (!cut_list(list->file.get(), 0)) {
    list->file.reset();
    return list_opening::failed;
  }
  // Each batch in one write of its own.
  std::setvbuf(list->file.get(), nullptr, _IONBF, 0);
  list->written = 0;
  const std::size_t whole = list_write_whole_size(list->file.get());
  list->whole_writes = whole != 0;
  list->batch_size = whole != 0 ? whole : list_batch_size;
  list->waiting.reserve(list->batch_size);
  return list_opening::opened;
}

bool is_mend_list(const mend_list& list, std::FILE* file) {
  return list.file && same_file(list.identity, identity_of_open(file));
}

list_entry add_to_mend_list(mend_list* list, const std::string& name) {
  const stop_held held;
  const std::size_t entry = name.size() + 1;
  if (entry > list->batch_size && list->whole_writes) return list_entry::too_long;
  if (list->waiting.size() + entry > list->batch_size && !write_waiting(list)) return list_entry::failed;
  list->waiting.append(name.c_str(), entry);
  return list_entry::added;
}

int close_mend_list(mend_list* list) {
  const stop_held held;
  if (!write_waiting(list)) {
    const int error = errno;
    list->file.reset();
    return error;
  }
  errno = 0;
  const bool flushed = std::fflush(list->file.get()) == 0;
  int error = errno;
  const bool closed = std::fclose(list->file.release()) == 0;
  if (flushed && !closed) error = errno;
  if (flushed && closed) return 0;
  return error != 0 ? error : EIO;
}

void write_mend_list_now(mend_list* list) {
  std::FILE* const file = list->file.get();
  if (file == nullptr) return;
  const std::size_t size = list->waiting.size();
  if (size > 0 && write_list(file, list->waiting.data(), size) == size) list->written += size;
  // What an interrupted write may have left beyond them, on a file system
  // that took part of it (FUSE), goes too.
  cut_list(file, list->written);
}
