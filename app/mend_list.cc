// SPDX-License-Identifier: MIT
#include "mend_list.h"

#include <cerrno>
#include <cstring>

#include "app_platform.h"
#include "identity.h"

namespace {

// Whether the list's file begins with an Ogg page's capture pattern: then
// it is somebody's Ogg file (`-l a.ogg b.ogg` takes a.ogg for the list, and
// so does a list named inside a walked folder), never a list this program
// wrote, and emptying it would destroy it.
bool holds_ogg_file(const check_options& options, char* const argv[], const mend_list& list) {
  const file_ptr reading(open_list_to_read(options, argv, list.file.get()));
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
  if (!empty_list(list->file.get())) {
    list->file.reset();
    return list_opening::failed;
  }
  return list_opening::opened;
}

bool is_mend_list(const mend_list& list, std::FILE* file) {
  return list.file && same_file(list.identity, identity_of_open(file));
}

bool add_to_mend_list(mend_list* list, const std::string& name) {
  errno = 0;
  if (std::fwrite(name.c_str(), 1, name.size() + 1, list->file.get()) == name.size() + 1) return true;
  if (errno == 0) errno = EIO;
  return false;
}

int close_mend_list(mend_list* list) {
  errno = 0;
  const bool flushed = std::fflush(list->file.get()) == 0;
  int error = errno;
  const bool closed = std::fclose(list->file.release()) == 0;
  if (flushed && !closed) error = errno;
  if (flushed && closed) return 0;
  return error != 0 ? error : EIO;
}
