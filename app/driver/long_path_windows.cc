// SPDX-License-Identifier: MIT
#include "long_path_windows.h"

#include <windows.h>

namespace {

// The absolute form of `name` as Windows resolves it, or empty.
std::wstring full_path(const std::wstring& name) {
  std::wstring full;
  DWORD size = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  while (size != 0) {
    full.resize(size);
    const DWORD length = GetFullPathNameW(name.c_str(), size, full.data(), nullptr);
    if (length < size) {  // it fitted: length leaves out the terminating zero
      full.resize(length);
      return full;
    }
    size = length;  // the current directory changed in between: try again
  }
  return {};
}

}  // namespace

std::wstring long_path(const std::wstring& name) {
  if (name.starts_with(L"\\\\?\\") || name.starts_with(L"\\\\.\\") || name.starts_with(L"\\??\\")) return name;
  const std::wstring full = full_path(name);
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return L"\\\\?\\" + full;
  if (full.starts_with(L"\\\\") && !full.starts_with(L"\\\\?\\") && !full.starts_with(L"\\\\.\\")) {
    return L"\\\\?\\UNC\\" + full.substr(2);
  }
  return name;
}
