// SPDX-License-Identifier: MIT
// The undo journal on Windows: %LOCALAPPDATA%\brendlum, the disk's own
// flush, and the file behind a handle. The full names in the journal are
// UTF-8, as Windows gives them.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "journal_platform.h"
#include "long_path_windows.h"
#include "open_file_windows.h"

namespace {

HANDLE handle_of(std::FILE* file) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))); }

// A FILETIME counts ticks of 100 ns from 1601, not from 1970, and the start is kept as it is. The
// remainder below one second goes to `ns`: 10000005 ticks give 1 second and 500 ns.
std::int64_t seconds_of(const FILETIME& time, std::int64_t* ns) {
  const std::uint64_t ticks = static_cast<std::uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
  *ns = static_cast<std::int64_t>(ticks % 10000000U) * 100;
  return static_cast<std::int64_t>(ticks / 10000000U);
}

// A handle as a stream open for reading and writing; null when not.
std::FILE* stream_of(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE) {
    // Read before any other system call can replace the last error of the call that gave `handle`.
    // Whatever is neither a sharing violation nor a denied access comes out as ENOENT.
    errno = GetLastError() == ERROR_SHARING_VIOLATION || GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
    return nullptr;
  }
  return stream_of_handle(handle, _O_RDWR, "rb+");
}

}  // namespace

std::string journal_folder() {
  const wchar_t* const local = _wgetenv(L"LOCALAPPDATA");
  if (local == nullptr || local[0] == L'\0') {
    errno = ENOENT;
    return {};
  }
  const std::wstring folder = std::wstring(local) + L"\\brendlum";
  // A folder left by an earlier run is no failure. Only the last part of the path is made, so the
  // folder above it must be there.
  if (CreateDirectoryW(folder.c_str(), nullptr) == 0 && GetLastError() != ERROR_ALREADY_EXISTS) {
    errno = EACCES;
    return {};
  }
  return to_utf8(folder);
}

std::FILE* create_journal_file(const std::string& name) {
  // A name of the state folder is UTF-8; one that --journal gave, the ANSI
  // code page's, as argv has it.
  std::wstring wide = from_utf8(name);
  // Bytes that are not UTF-8 cannot come back the same from the round trip: a lone 0xE4 fails it.
  // An empty `wide` then selects CreateFileA below.
  if (wide.empty() || to_utf8(wide) != name) wide.clear();
  // CREATE_NEW refuses a name already there, and share mode 0 keeps others from opening the
  // journal while this handle is open.
  const HANDLE handle =
      wide.empty() ? CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)
                   : CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    errno = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? EEXIST
            : error == ERROR_PATH_NOT_FOUND                             ? ENOENT
                                                                        : EACCES;
    return nullptr;
  }
  return stream_of_handle(handle, _O_WRONLY, "wb");
}

// The flush comes first, since _commit reaches only what has left the stream's buffer.
bool sync_to_disk(std::FILE* file) { return std::fflush(file) == 0 && _commit(_fileno(file)) == 0; }

namespace {
// Carries the result of begin_sync to end_sync. There is one slot, so each sync must be ended
// before the next begins.
int sync_error = 0;
}  // namespace

bool begin_sync(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
  // A failed commit still returns true here; end_sync reports it.
  sync_error = _commit(_fileno(file)) == 0 ? 0 : errno;
  return true;
}

bool end_sync() {
  errno = sync_error;
  return sync_error == 0;
}

journal_identity journal_identity_of(std::FILE* file) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(handle_of(file), &information) == 0) return {};
  journal_identity id{};
  id.known = true;
  id.device = information.dwVolumeSerialNumber;
  // Two 32-bit halves make one number: high 1 and low 2 give 4294967298.
  id.inode = static_cast<std::uint64_t>(information.nFileIndexHigh) << 32 | information.nFileIndexLow;
  id.size = static_cast<std::uint64_t>(information.nFileSizeHigh) << 32 | information.nFileSizeLow;
  id.modified_s = seconds_of(information.ftLastWriteTime, &id.modified_ns);
  // The structure has no change time, so the last write time stands in both pairs.
  id.changed_s = seconds_of(information.ftLastWriteTime, &id.changed_ns);
  return id;
}

journal_identity journal_identity_of(const char* name) {
  // Opens for writing too, so a file that may only be read yields an identity with `known` false.
  std::FILE* const file = open_to_undo(name);
  if (file == nullptr) return {};
  const journal_identity id = journal_identity_of(file);
  std::fclose(file);
  return id;
}

std::string full_name_of(std::FILE* file, const char* shown) {
  std::wstring name(32768, L'\0');
  const DWORD size =
      GetFinalPathNameByHandleW(handle_of(file), name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
  // On success `size` leaves out the closing null; when the buffer is too small it is the size
  // needed, so a value at or past the buffer's means no name was stored.
  if (size == 0 || size >= name.size()) return shown;
  name.resize(size);
  return to_utf8(name);
}

// The new handle comes from the old one, not from a name, so a rename in between cannot lead to
// another file. `file` stays open for the caller to close.
std::FILE* reopen_to_write(std::FILE* file, const char* /*shown*/) {
  // Others may go on reading it, but not write it, as brendlum opens files.
  return stream_of(ReOpenFile(handle_of(file), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, 0));
}

std::FILE* open_to_undo(const char* name) {
  const std::wstring wide = from_utf8(name);
  // OPEN_EXISTING makes no file where the name is gone; stream_of then returns null with ENOENT.
  return stream_of(CreateFileW(long_path(wide).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}
