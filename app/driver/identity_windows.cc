// SPDX-License-Identifier: MIT
// Which file it is, on Windows: the volume and the file's index on it, asked
// of an open handle. A name is opened to be known.
#include <io.h>
#include <windows.h>

#include <cstdint>

#include "identity.h"
#include "open_file.h"

namespace {

// The volume and the file's index on it, which no other file shares.
file_identity identity_of_handle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr || GetFileType(handle) != FILE_TYPE_DISK ||
      GetFileInformationByHandle(handle, &information) == 0) {
    return {false, 0, 0};
  }
  return {true, information.dwVolumeSerialNumber,
          static_cast<std::uint64_t>(information.nFileIndexHigh) << 32 | information.nFileIndexLow};
}

}  // namespace

file_identity identity_of(std::FILE* /*file*/) { return {false, 0, 0}; }
file_identity identity_of(const char* /*name*/) { return {false, 0, 0}; }

file_identity identity_of_open(std::FILE* file) {
  return identity_of_handle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))));
}

file_identity identity_of_output(int fd) { return identity_of_handle(reinterpret_cast<HANDLE>(_get_osfhandle(fd))); }

file_identity identity_of_channel(int fd) { return identity_of_output(fd); }

file_identity identity_of_argument(const command_argument& argument) {
  std::FILE* const file = open_file_to_read(argument);
  if (file == nullptr) return {false, 0, 0};
  const file_identity identity = identity_of_open(file);
  std::fclose(file);
  return identity;
}
