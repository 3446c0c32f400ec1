// SPDX-License-Identifier: MIT
// What the Windows build has of its own, run on Windows or under Wine: the
// checksum kernels as MinGW compiles them, the run-time choice among them,
// and the way a named file is opened (long names, sharing).

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cpu_probe.h"
#include "crc.h"
#include "long_path.h"
#include "open_file.h"

namespace {

int passed = 0;
int failed = 0;

void check(bool ok, const std::string& what) {
  if (ok) {
    ++passed;
  } else {
    ++failed;
    std::printf("FAILED: %s\n", what.c_str());
  }
}

using crc_kernel = std::uint32_t (*)(std::uint32_t, const unsigned char*, std::size_t);

// Every kernel this CPU can run against the byte-at-a-time definition, over
// lengths across each kernel's block sizes, at many alignments within a
// 64-byte register, continuing registers that are not zero.
void kernels_agree_with_the_definition() {
  struct kernel {
    const char* name;
    crc_kernel update;
    bool available;
  };
  const kernel kernels[] = {
    {"slice16", crc_update_slice16, true},
    {"dispatched", crc_update, true},
#if BRENDLUM_X86_KERNELS
    {"pclmul", crc_update_pclmul, cpu_has_pclmul()},
    {"vpclmul", crc_update_vpclmul, cpu_has_vpclmul()},
#endif
  };
  std::mt19937 rng(7);
  std::vector<unsigned char> bytes(2048 + 64);
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(rng());

  for (const kernel& k : kernels) {
    if (!k.available) continue;
    int wrong = 0;
    for (std::size_t size = 0; size <= 2048; size += size < 300 ? 1 : 61) {
      for (std::size_t offset = 0; offset < 64; offset += size < 300 ? 13 : 1) {
        const unsigned char* data = bytes.data() + offset;
        const std::uint32_t start = static_cast<std::uint32_t>(size * 2654435761u);
        if (k.update(start, data, size) != crc_update_bytewise(start, data, size)) ++wrong;
      }
    }
    check(wrong == 0, std::string(k.name) + " kernel: " + std::to_string(wrong) + " wrong checksums");
  }
}

// The kernel in use is the fastest one the CPU and Windows allow, as the
// compiler's own CPU detection sees them.
void the_fastest_kernel_is_chosen() {
#if BRENDLUM_X86_KERNELS
  __builtin_cpu_init();
  const char* expected = "slice16";
  if (__builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1")) expected = "pclmul";
  if (__builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("pclmul")) {
    expected = "vpclmul";
  }
  std::printf("kernel in use: %s\n", crc_kernel_name());
  check(std::strcmp(crc_kernel_name(), expected) == 0,
        std::string("kernel in use is ") + crc_kernel_name() + ", not " + expected);
#endif
}

struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

struct handle_closer {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using handle_ptr = std::unique_ptr<void, handle_closer>;

// A handle as another program might take it.
handle_ptr open_handle(const std::string& path, DWORD access, DWORD sharing) {
  const HANDLE handle =
      CreateFileA(path.c_str(), access, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return handle_ptr(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// What another program gets when it opens `path`: 0 when it opens (and then
// closes it again), otherwise the error.
DWORD open_error(const std::string& path, DWORD access, DWORD sharing) {
  return open_handle(path, access, sharing) ? 0 : GetLastError();
}

std::wstring wide(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

std::string temp_dir() {
  char base[MAX_PATH + 1];
  const DWORD n = GetTempPathA(sizeof base, base);
  const std::string dir = std::string(base, n) + "brendlum_test_" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

// Removes `path` and all below it, however long the names inside.
void remove_tree(const std::wstring& path) {
  const std::wstring long_form = L"\\\\?\\" + path;
  WIN32_FIND_DATAW entry;
  const HANDLE find = FindFirstFileW((long_form + L"\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        remove_tree(path + L"\\" + name);
      } else {
        DeleteFileW((long_form + L"\\" + name).c_str());
      }
    } while (FindNextFileW(find, &entry) != 0);
    FindClose(find);
  }
  RemoveDirectoryW(long_form.c_str());
}

void write_file(const std::string& path, const std::string& bytes) {
  const file_ptr file(std::fopen(path.c_str(), "wb"));
  if (file) std::fwrite(bytes.data(), 1, bytes.size(), file.get());
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The test's own command line names no file, so open_file goes by the
// narrow name here; opening by the wide command line is seen from outside.
std::FILE* open_named(const std::string& path) { return open_file(1, path.c_str()); }

// The long form of a name, beside the name as Windows resolves it (relative
// names from `dir`, the current directory); names in one of the forms that
// Windows takes as they stand are left alone.
void names_take_the_long_form(const std::string& dir) {
  struct name_case {
    std::wstring name;
    std::wstring expected;
  };
  const name_case cases[] = {
      {L"C:\\Music\\a.ogg", L"\\\\?\\C:\\Music\\a.ogg"},
      {L"C:/Music/./Old/../a.ogg. ", L"\\\\?\\C:\\Music\\a.ogg"},
      {L"\\\\server\\share\\Music\\..\\a.ogg", L"\\\\?\\UNC\\server\\share\\a.ogg"},
      {L"//server/share/a.ogg", L"\\\\?\\UNC\\server\\share\\a.ogg"},
      {L"a.ogg", L"\\\\?\\" + wide(dir) + L"\\a.ogg"},
      {L"..\\a.ogg", L"\\\\?\\" + wide(dir.substr(0, dir.rfind('\\'))) + L"\\a.ogg"},
      {L"\\\\?\\C:\\Music\\..\\a.ogg", L"\\\\?\\C:\\Music\\..\\a.ogg"},
      {L"\\\\.\\C:\\Music\\a.ogg", L"\\\\.\\C:\\Music\\a.ogg"},
      {L"\\??\\C:\\Music\\a.ogg", L"\\??\\C:\\Music\\a.ogg"},
      {L"NUL", L"NUL"},
  };
  for (const name_case& c : cases) {
    const std::wstring got = long_path(c.name);
    check(got == c.expected,
          "long form of " + std::string(c.name.begin(), c.name.end()) + " is " + std::string(got.begin(), got.end()));
  }
}

// A deep music folder: names past 300 characters in a tree whose full path
// is as long, relative (to `dir`, the current directory) and absolute, with
// "." and ".." and forward slashes in them; each opens the file it names. A
// name in the "\\?\" form is taken as it stands, unresolved.
void long_names_open(const std::string& dir) {
  std::vector<std::string> levels;
  std::string relative;
  for (int level = 1; level <= 7; ++level) {
    levels.push_back("Folder " + std::to_string(level) + " of a deep music library, many albums");
    relative += levels.back() + "\\";
    CreateDirectoryW((L"\\\\?\\" + wide(dir + "\\" + relative)).c_str(), nullptr);
  }
  relative += "track.ogg";
  check(relative.size() > 300, "the relative name is past 300 characters");
  const std::string absolute = dir + "\\" + relative;
  const std::string content = "OggS deep";
  {
    const HANDLE handle = CreateFileW((L"\\\\?\\" + wide(absolute)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    const handle_ptr file(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
    DWORD written = 0;
    check(file && WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr) != 0 &&
              written == content.size(),
          "a file in the deep folder is made");
  }
  std::string slashed = relative;
  for (char& c : slashed) c = c == '\\' ? '/' : c;
  const std::string roundabout =
      levels[0] + "\\.\\" + levels[1] + "\\Missing\\..\\..\\" + relative.substr(levels[0].size() + 1);

  struct name_case {
    std::string name;
    bool opens;
  };
  const name_case cases[] = {
      {absolute, true},
      {relative, true},
      {slashed, true},
      {roundabout, true},
      {relative + ". ", true},
      {"\\\\?\\" + absolute, true},
      {"\\\\?\\" + dir + "\\" + levels[0] + "\\.\\" + relative.substr(levels[0].size() + 1), false},
      {levels[0] + "\\missing.ogg", false},
  };
  for (const name_case& c : cases) {
    const file_ptr file(open_named(c.name));
    std::string bytes(content.size() + 1, '\0');
    const bool opened = file && std::fread(bytes.data(), 1, bytes.size(), file.get()) == content.size() &&
                        bytes.compare(0, content.size(), content) == 0;
    check(opened == c.opens, (c.opens ? "does not open: " : "opens: ") + c.name);
  }
  check(!exists(levels[0] + "\\missing.ogg"), "a missing file is not created");
  check(long_path(wide(relative)) == L"\\\\?\\" + wide(absolute),
        "the long form of a relative name past 300 characters");
  remove_tree(wide(dir + "\\" + levels[0]));
}

// While the program holds a file, others may read it but not write it: no
// checksum is computed from bytes that change under the walk, and nobody
// cuts the file short meanwhile. Once it is closed, others may write again.
void others_may_read_a_held_file_but_not_write_it(const std::string& dir) {
  const std::string path = dir + "\\held.ogg";
  write_file(path, "OggS\r\n\x1A");
  {
    const file_ptr file(open_named(path));
    check(file != nullptr, "an existing file opens");
    if (!file) return;

    const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    check(open_error(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE) == 0,
          "another program can read it, sharing it for writing");
    check(open_error(path, GENERIC_WRITE, all) == ERROR_SHARING_VIOLATION, "another program cannot write it");
    check(open_error(path, DELETE, all) == ERROR_SHARING_VIOLATION, "another program cannot delete or rename it");

    // Binary: the bytes come as they are, with no line-break translation.
    char bytes[8] = {};
    check(std::fread(bytes, 1, 8, file.get()) == 7 && std::memcmp(bytes, "OggS\r\n\x1A", 7) == 0,
          "the stream reads the bytes untranslated");
  }
  check(open_error(path, GENERIC_WRITE, FILE_SHARE_READ) == 0, "once closed, another program can write it");
  DeleteFileA(path.c_str());
}

// A file that another program holds open for writing is not opened, even
// when that program lets others write it too; a file held for reading is.
void a_file_held_for_writing_is_not_opened(const std::string& dir) {
  const std::string path = dir + "\\written.ogg";
  write_file(path, "OggS");
  const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  {
    const handle_ptr writer(open_handle(path, GENERIC_WRITE, all));
    check(file_ptr(open_named(path)) == nullptr, "a file held for writing is not opened");
  }
  {
    const handle_ptr reader(open_handle(path, GENERIC_READ, all));
    check(file_ptr(open_named(path)) != nullptr, "a file held for reading is opened");
  }
  DeleteFileA(path.c_str());
}

// A name that is no file to rewrite gives no stream, and nothing is created.
// (A read-only file is refused too, but not under Wine run as root.)
void what_cannot_be_rewritten_is_not_opened(const std::string& dir) {
  const std::string missing = dir + "\\missing.ogg";
  check(file_ptr(open_named(missing)) == nullptr && !exists(missing), "a missing file is neither opened nor created");
  check(file_ptr(open_named(dir)) == nullptr, "a directory is not opened");
}

}  // namespace

int main() {
  kernels_agree_with_the_definition();
  the_fastest_kernel_is_chosen();
  char here[MAX_PATH + 1];
  const DWORD here_size = GetCurrentDirectoryA(sizeof here, here);
  // Relative names below are relative to this directory.
  const std::string dir = temp_dir();
  SetCurrentDirectoryA(dir.c_str());
  names_take_the_long_form(dir);
  long_names_open(dir);
  others_may_read_a_held_file_but_not_write_it(dir);
  a_file_held_for_writing_is_not_opened(dir);
  what_cannot_be_rewritten_is_not_opened(dir);
  SetCurrentDirectoryA(std::string(here, here_size).c_str());
  remove_tree(wide(dir));
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
