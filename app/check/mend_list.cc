// SPDX-License-Identifier: MIT
#include "mend_list.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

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

// What a file that was there before holds, for the list to take its place.
enum class earlier_content {
  list,      // nothing, or names each ended by a zero byte: a list this program wrote
  ogg_file,  // an Ogg page, wherever it is (behind a tag of any size, or bytes lost)
  other,     // anything else, someone's file
};

// Reads `file` to its end. An Ogg page is known by its capture pattern and
// version, "OggS" and a zero byte, anywhere; a list ends every name, none of
// them empty, with a zero byte. (A list whose names end in "OggS" is taken
// for an Ogg file.)
earlier_content content_of(std::FILE* file) {
  static constexpr char page_start[] = {'O', 'g', 'g', 'S', '\0'};
  constexpr std::size_t kept = sizeof page_start - 1;  // carried over to the next chunk
  std::vector<char> chunk(kept + std::size_t{64} * 1024);
  std::size_t carried = 0;
  bool names = true;   // every name so far is ended, and none is empty
  char before = '\0';  // the byte before the next; as at the end of a name at the start
  for (std::size_t got; (got = std::fread(chunk.data() + carried, 1, chunk.size() - carried, file)) > 0;) {
    for (std::size_t i = carried; i < carried + got; ++i) {
      if (chunk[i] == '\0' && before == '\0') names = false;
      before = chunk[i];
    }
    const std::size_t size = carried + got;
    if (std::search(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(size), std::begin(page_start),
                    std::end(page_start)) != chunk.begin() + static_cast<std::ptrdiff_t>(size))
      return earlier_content::ogg_file;
    carried = std::min(size, kept);
    std::memmove(chunk.data(), chunk.data() + size - carried, carried);
  }
  // What cannot be read to its end is not known to be a list.
  if (std::ferror(file) != 0) return earlier_content::other;
  return names && before == '\0' ? earlier_content::list : earlier_content::other;
}

// Whether the list's file may be emptied: a file that was there must be a
// list this program wrote, never someone's file, which emptying would
// destroy. One that was there with an Ogg file's name is refused (`-l
// song.ogg Music` takes song.ogg for the list, and so does a list named
// inside a walked folder), by the name given or the one a symbolic link
// leads to; and so is one that holds an Ogg page anywhere, or anything but
// names each ended by a zero byte.
list_opening earlier_file(const check_options& options, char* const argv[], const mend_list& list, bool existed) {
  // One made anew holds nothing yet; a pipe (`--list=>(...)`) or a device
  // is never read.
  if (!existed || !identity_of_output(fileno(list.file.get())).known) return list_opening::opened;
  const std::string target = list_target(options, argv);
  if (has_ogg_extension(options.list, std::strlen(options.list)) || has_ogg_extension(target.data(), target.size()))
    return list_opening::is_ogg_file;
  // What cannot be read, or is no longer the file opened, is not known to
  // be a list.
  const file_ptr reading(open_list_to_read(options, argv));
  if (!reading || !same_file(identity_of_open(reading.get()), list.identity)) return list_opening::is_no_list;
  switch (content_of(reading.get())) {
    case earlier_content::list:
      return list_opening::opened;
    case earlier_content::ogg_file:
      return list_opening::is_ogg_file;
    case earlier_content::other:
      break;
  }
  return list_opening::is_no_list;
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
  return earlier_file(options, argv, list, existed);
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
