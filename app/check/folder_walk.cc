// SPDX-License-Identifier: MIT
#include "folder_walk.h"

#include <algorithm>
#include <cstring>

// Picks files by extension and gathers one folder's entries for the platform's walk. Names lie end
// to end in one string and entries hold offsets into it, which stay right when the string grows;
// sorting follows the last add.
bool has_ogg_extension(const char* name, std::size_t size) {
  static constexpr const char* extensions[] = {".ogg", ".oga", ".ogv", ".ogx", ".opus", ".spx"};
  for (const char* extension : extensions) {
    const std::size_t length = std::strlen(extension);
    if (size < length) continue;
    const char* end = name + size - length;
    bool same = true;
    for (std::size_t i = 0; same && i < length; ++i) {
      const char c = end[i];
      same = (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == extension[i];
    }
    if (same) return true;
  }
  return false;
}

void add_entry(folder_entries* list, const char* name, std::size_t size, bool is_folder) {
  // The offset is taken before the append: after "a.ogg" and its zero byte, the next name begins
  // at 6.
  list->entries.push_back({static_cast<std::uint32_t>(list->names.size()), is_folder});
  list->names.append(name, size + 1);  // with its zero byte
}

void add_passed_link(folder_entries* list, const char* name, std::size_t size) {
  add_entry(list, name, size, false);
  list->entries.back().passed_link = true;
}

void sort_entries(folder_entries* list) {
  // Sorting moves only the entries, never the names, so this pointer holds throughout.
  const char* names = list->names.data();
  // strcmp compares the bytes as unsigned char.
  std::sort(list->entries.begin(), list->entries.end(), [names](const folder_entry& a, const folder_entry& b) {
    return std::strcmp(names + a.name_at, names + b.name_at) < 0;
  });
}

bool dot_or_dot_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}
