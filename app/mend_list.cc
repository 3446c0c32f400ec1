// SPDX-License-Identifier: MIT
#include "mend_list.h"

#include <cerrno>
#include <cstring>

#include "app_platform.h"
#include "identity.h"

namespace {

// Names written together: many at a time, so that a library with many
// wrong files does not cost a write each.
constexpr std::size_t list_batch_size = std::size_t{64} * 1024;

bool write_waiting(mend_list* list) {
  if (list->waiting.empty()) return true;
  errno = 0;
  const std::size_t wrote = std::fwrite(list->waiting.data(), 1, list->waiting.size(), list->file.get());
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

// Whether the list's file begins with an Ogg page's capture pattern: then
// it is somebody's Ogg file (`-l a.ogg b.ogg` takes a.ogg for the list, and
// so does a list named inside a walked folder), never a list this program
// wrote, and emptying it would destroy it.
bool holds_ogg_file(const check_options& options, char* const argv[], const mend_list& list) {
  // Only a file can hold one: a pipe (`--list=>(...)`) or a device is never
  // read.
  if (!identity_of_output(fileno(list.file.get())).known) return false;
  const file_ptr reading(open_list_to_read(options, argv));
  if (!reading || !same_file(identity_of_open(reading.get()), list.identity)) return false;
  char start[4];
  return std::fread(start, 1, sizeof start, reading.get()) == sizeof start && std::memcmp(start, "OggS", 4) == 0;
}

}  // namespace

list_opening open_mend_list(const check_options& options, char* const argv[], mend_list* list) {
  list->file.reset(open_list_unemptied(options, argv));
  if (!list->file) return list_opening::failed;
  list->identity = identity_of_open(list->file.get());
  for (const int index : options.names) {
    if (same_file(list->identity, identity_of_argument(index, argv[index]))) {
      list->file.reset();
      return list_opening::is_named;
    }
  }
  if (holds_ogg_file(options, argv, *list)) {
    list->file.reset();
    return list_opening::is_ogg_file;
  }
  if (!cut_list(list->file.get(), 0)) {
    list->file.reset();
    return list_opening::failed;
  }
  // Each batch in one write of its own.
  std::setvbuf(list->file.get(), nullptr, _IONBF, 0);
  list->written = 0;
  list->waiting.reserve(list_batch_size);
  return list_opening::opened;
}

bool is_mend_list(const mend_list& list, std::FILE* file) {
  return list.file && same_file(list.identity, identity_of_open(file));
}

bool add_to_mend_list(mend_list* list, const std::string& name) {
  if (list->waiting.size() + name.size() + 1 > list_batch_size && !write_waiting(list)) return false;
  list->waiting.append(name.c_str(), name.size() + 1);
  return true;
}

int close_mend_list(mend_list* list) {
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
