// SPDX-License-Identifier: MIT
#include "open_identity.h"

#include "open_file.h"
#include "report.h"

#if defined(_WIN32)

#include <io.h>
#include <windows.h>

#include <cstdint>

namespace {

// The volume and the file's index on it, which no other file shares.
file_identity identity_of_handle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  // Pipes and consoles stop at the GetFileType test, before an index is asked of them; a failed
  // query also ends as unknown.
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr || GetFileType(handle) != FILE_TYPE_DISK ||
      GetFileInformationByHandle(handle, &information) == 0) {
    return {false, 0, 0};
  }
  // The cast widens the high half before the shift, which a 32-bit value could not take: halves 1
  // and 2 give 0x100000002.
  return {true, information.dwVolumeSerialNumber,
          static_cast<std::uint64_t>(information.nFileIndexHigh) << 32 | information.nFileIndexLow};
}

}  // namespace

file_identity identity_of_open(std::FILE* file) {
  return identity_of_handle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))));
}

file_identity identity_of_output(int fd) { return identity_of_handle(reinterpret_cast<HANDLE>(_get_osfhandle(fd))); }

file_identity identity_of_argument(int index, const char* name) {
  std::FILE* const file = open_file_to_read(index, name);
  if (file == nullptr) return {false, 0, 0};
  // The handle dies with fclose, so the identity is taken first.
  const file_identity identity = identity_of_open(file);
  std::fclose(file);
  return identity;
}

#else

file_identity identity_of_open(std::FILE* file) { return identity_of(file); }

file_identity identity_of_output(int fd) { return regular_file_of(fd); }

file_identity identity_of_argument(int /*index*/, const char* name) { return identity_of(name); }

#endif

output_files identify_outputs() { return {identity_of_output(1), identity_of_output(2)}; }

namespace {

bool any_file(const output_files& outputs) { return outputs.output.known || outputs.error.known; }

void keep_out_of(const output_files& outputs, const file_identity& file) {
  // Two separate tests, not an else: with `>>f.ogg 2>&1` both streams lead to one file and both
  // must fall silent.
  if (same_file(outputs.output, file)) mute_report(stdout);
  if (same_file(outputs.error, file)) mute_report(stderr);
}

}  // namespace

// Nothing is looked up when neither is a file, as when the report goes to a
// terminal or a pipe.
void keep_report_out_of_named(const output_files& outputs, int argc, char* argv[]) {
  // Index 0 is the program's own name, so the loop starts at 1.
  for (int i = 1; any_file(outputs) && i < argc; ++i) keep_out_of(outputs, identity_of_argument(i, argv[i]));
}

void keep_report_out_of_arguments(const output_files& outputs, const std::vector<int>& indices, char* argv[]) {
  for (const int i : indices) {
    // `outputs` does not change here, so this returns before the first lookup or not at all.
    if (!any_file(outputs)) return;
    keep_out_of(outputs, identity_of_argument(i, argv[i]));
  }
}

void keep_report_out_of(const output_files& outputs, std::FILE* file) {
  // Asks the open stream, not its name, so a rename since opening cannot mislead the test.
  if (any_file(outputs)) keep_out_of(outputs, identity_of_open(file));
}
