// SPDX-License-Identifier: MIT
#include "long_path_windows.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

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

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Where the last part of `name` begins: after its last separator, or after
// a drive ("C:aux.ogg").
std::size_t last_part_at(const std::wstring& name) {
  const std::size_t separator = name.find_last_of(L"\\/");
  if (separator != std::wstring::npos) return separator + 1;
  return name.size() >= 2 && name[1] == L':' ? 2 : 0;
}

void drop_trailing(std::wstring* text, const wchar_t* characters) {
  const std::size_t kept = text->find_last_not_of(characters);
  text->resize(kept == std::wstring::npos ? 0 : kept + 1);
}

// The full path of the folder that `name`, whose last part Windows would
// take for a device, lies in, and that part as the name of a file in it:
// Windows resolves the folder as it would for any name, and the last part
// loses its trailing dots and spaces, as any file's name does.
std::wstring full_path_of_file(const std::wstring& name) {
  const std::size_t at = last_part_at(name);
  std::wstring part = name.substr(at);
  drop_trailing(&part, L". ");
  std::wstring folder = full_path(at == 0 ? std::wstring(L".") : name.substr(0, at));
  if (folder.empty()) return {};
  if (!is_separator(folder.back())) folder.push_back(L'\\');
  return folder + part;
}

bool same_letters(const std::wstring& text, const wchar_t* word) {
  std::size_t i = 0;
  for (; i < text.size() && word[i] != L'\0'; ++i)
    if (std::towupper(text[i]) != word[i]) return false;
  return i == text.size() && word[i] == L'\0';
}

}  // namespace

bool is_dos_device_name(const std::wstring& part) {
  // What Windows looks at: the part before a stream's colon, without
  // trailing dots and spaces, up to its first dot, without the spaces
  // before that.
  std::wstring base = part.substr(0, part.find(L':'));
  drop_trailing(&base, L". ");
  base.resize(std::min(base.size(), base.find(L'.')));
  drop_trailing(&base, L" ");
  for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
    if (same_letters(base, device)) return true;
  if (base.size() != 4 || !(same_letters(base.substr(0, 3), L"COM") || same_letters(base.substr(0, 3), L"LPT"))) {
    return false;
  }
  // COM1 and the like, also with a superscript digit ("COM¹").
  const wchar_t digit = base[3];
  return (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
}

std::wstring long_path(const std::wstring& name, dos_devices devices) {
  if (name.starts_with(L"\\\\?\\") || name.starts_with(L"\\\\.\\") || name.starts_with(L"\\??\\")) return name;
  std::wstring full = full_path(name);
  // Windows may take other names for devices too: the device form of the
  // full path tells.
  if (devices == dos_devices::as_files &&
      (is_dos_device_name(name.substr(last_part_at(name))) || full.starts_with(L"\\\\.\\"))) {
    full = full_path_of_file(name);
  }
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return L"\\\\?\\" + full;
  if (full.starts_with(L"\\\\") && !full.starts_with(L"\\\\?\\") && !full.starts_with(L"\\\\.\\")) {
    return L"\\\\?\\UNC\\" + full.substr(2);
  }
  return name;
}
