// SPDX-License-Identifier: MIT
// What the Windows build has of its own, run on Windows or under Wine: the
// run-time choice among the checksum kernels as the compiler's own CPU
// detection sees it, the way a named file is opened (long names, sharing) by
// brendlum and by brendlum-check, and the programs started with a file held
// by another, with no standard handles, or with standard output into a named
// file. (The unit tests of crc/, pages/ and app/ run here too: see
// CMakeLists.txt.)
//
//   windows_test [GoogleTest's options] [BRENDLUM_EXE [BRENDLUM_CHECK_EXE]]

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cpu_probe.h"
#include "crc.h"
#include "expected_lines.h"
#include "long_path_windows.h"
#include "ogg_pages.h"
#include "open_file.h"

namespace {

// The programs under test, as main() finds them.
std::string brendlum_exe;
std::string check_exe;

// The kernel in use is the fastest one the CPU and Windows allow, as the
// compiler's own CPU detection sees them.
TEST(crc_dispatch, the_kernel_is_the_fastest_the_compilers_own_cpu_detection_allows) {
#if BRENDLUM_X86_KERNELS
  __builtin_cpu_init();
  const char* expected = "slice16";
  if (__builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1")) expected = "pclmul";
  if (__builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("pclmul")) {
    expected = "vpclmul256";
  }
  if (__builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("pclmul")) {
    expected = "vpclmul";
  }
  std::printf("kernel in use: %s\n", crc_kernel_name());
  EXPECT_STREQ(crc_kernel_name(), expected);
#else
  GTEST_SKIP() << "the portable kernel alone is built here";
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

// A folder of the test's own, in the temporary folder.
std::string temp_dir() {
  char base[MAX_PATH + 1];
  const DWORD n = GetTempPathA(sizeof base, base);
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  const std::string dir =
      std::string(base, n) + "brendlum_" + test->name() + "_" + std::to_string(GetCurrentProcessId());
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

std::string read_file(const std::string& path) {
  std::string bytes;
  const file_ptr file(std::fopen(path.c_str(), "rb"));
  char chunk[4096];
  for (std::size_t n; file && (n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;) bytes.append(chunk, n);
  return bytes;
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The test's own command line names no file, so open_file goes by the
// narrow name here; opening by the wide command line is seen from outside.
std::FILE* open_named(const std::string& path) { return open_file({1, path.c_str()}); }

// Each test in a folder of its own, which is the current directory while it
// runs: relative names are relative to it.
struct windows : testing::Test {
  std::string here;
  std::string dir;

  void SetUp() override {
    char current[MAX_PATH + 1];
    here.assign(current, GetCurrentDirectoryA(sizeof current, current));
    dir = temp_dir();
    SetCurrentDirectoryA(dir.c_str());
  }
  void TearDown() override {
    SetCurrentDirectoryA(here.c_str());
    remove_tree(wide(dir));
  }
};

// The long form of a name, beside the name as Windows resolves it (relative
// names from `dir`, the current directory); names in one of the forms that
// Windows takes as they stand are left alone.
TEST_F(windows, names_take_the_long_form) {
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
      // A last part that Windows takes for a device is the file in its folder.
      {L"NUL", L"\\\\?\\" + wide(dir) + L"\\NUL"},
      {L"C:\\Music\\aux.ogg", L"\\\\?\\C:\\Music\\aux.ogg"},
      {L"C:/Music/Old/../Con .tar.ogg. ", L"\\\\?\\C:\\Music\\Con .tar.ogg"},
      {L"com1.ogg", L"\\\\?\\" + wide(dir) + L"\\com1.ogg"},
      {L"..\\lpt9.ogg", L"\\\\?\\" + wide(dir.substr(0, dir.rfind('\\'))) + L"\\lpt9.ogg"},
      {L"C:conout$", L"\\\\?\\" + wide(dir) + L"\\conout$"},
      {L"\\\\server\\share\\nul.ogg", L"\\\\?\\UNC\\server\\share\\nul.ogg"},
  };
  for (const name_case& c : cases) {
    const std::wstring got = long_path(c.name);
    EXPECT_TRUE(got == c.expected) << "long form of " + std::string(c.name.begin(), c.name.end()) + " is " +
                                          std::string(got.begin(), got.end());
  }
  // The list may be the null device.
  EXPECT_TRUE(long_path(L"NUL", dos_devices::as_devices) == L"NUL") << "NUL as a device stays NUL";
}

// The last parts that Windows takes for a device, as it reads them: the
// name before a dot, a colon, trailing dots and spaces, in any case.
TEST(dos_device_names, are_told_as_windows_reads_them) {
  const struct {
    std::wstring part;
    bool device;
  } cases[] = {
      {L"nul", true},         {L"NUL.ogg", true},        {L"Aux .ogg", true},      {L"com1.tar.ogg", true},
      {L"prn. ", true},       {L"lpt0", true},           {L"COM\u00B9.ogg", true}, {L"CONIN$", true},
      {L"conout$.ogg", true}, {L"con:stream", true},     {L"nula.ogg", false},     {L"anul.ogg", false},
      {L"com10.ogg", false},  {L"com.ogg", false},       {L"lpt", false},          {L"conin.ogg", false},
      {L"", false},           {L"auxiliary.ogg", false},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(is_dos_device_name(c.part) == c.device) << std::string(c.part.begin(), c.part.end());
  }
}

// A deep music folder: names past 300 characters in a tree whose full path
// is as long, relative (to `dir`, the current directory) and absolute, with
// "." and ".." and forward slashes in them; each opens the file it names. A
// name in the "\\?\" form is taken as it stands, unresolved.
TEST_F(windows, long_names_open) {
  std::vector<std::string> levels;
  std::string relative;
  for (int level = 1; level <= 7; ++level) {
    levels.push_back("Folder " + std::to_string(level) + " of a deep music library, many albums");
    relative += levels.back() + "\\";
    CreateDirectoryW((L"\\\\?\\" + wide(dir + "\\" + relative)).c_str(), nullptr);
  }
  relative += "track.ogg";
  EXPECT_TRUE(relative.size() > 300) << "the relative name is past 300 characters";
  const std::string absolute = dir + "\\" + relative;
  const std::string content = "OggS deep";
  {
    const HANDLE handle = CreateFileW((L"\\\\?\\" + wide(absolute)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    const handle_ptr file(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
    DWORD written = 0;
    EXPECT_TRUE(file &&
                WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr) != 0 &&
                written == content.size())
        << "a file in the deep folder is made";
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
    EXPECT_TRUE(opened == c.opens) << (c.opens ? "does not open: " : "opens: ") + c.name;
  }
  EXPECT_TRUE(!exists(levels[0] + "\\missing.ogg")) << "a missing file is not created";
  EXPECT_TRUE(long_path(wide(relative)) == L"\\\\?\\" + wide(absolute))
      << "the long form of a relative name past 300 characters";
  remove_tree(wide(dir + "\\" + levels[0]));
}

// While the program holds a file, others may read it but not write it: no
// checksum is computed from bytes that change under the walk, and nobody
// cuts the file short meanwhile. Once it is closed, others may write again.
TEST_F(windows, others_may_read_a_held_file_but_not_write_it) {
  const std::string path = dir + "\\held.ogg";
  write_file(path, "OggS\r\n\x1A");
  {
    const file_ptr file(open_named(path));
    EXPECT_TRUE(file != nullptr) << "an existing file opens";
    if (!file) return;

    const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    EXPECT_TRUE(open_error(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE) == 0)
        << "another program can read it, sharing it for writing";
    EXPECT_TRUE(open_error(path, GENERIC_WRITE, all) == ERROR_SHARING_VIOLATION) << "another program cannot write it";
    EXPECT_TRUE(open_error(path, DELETE, all) == ERROR_SHARING_VIOLATION)
        << "another program cannot delete or rename it";

    // Binary: the bytes come as they are, with no line-break translation.
    char bytes[8] = {};
    EXPECT_TRUE(std::fread(bytes, 1, 8, file.get()) == 7 && std::memcmp(bytes, "OggS\r\n\x1A", 7) == 0)
        << "the stream reads the bytes untranslated";
  }
  EXPECT_TRUE(open_error(path, GENERIC_WRITE, FILE_SHARE_READ) == 0) << "once closed, another program can write it";
  DeleteFileA(path.c_str());
}

// A file that another program holds open for writing is not opened, even
// when that program lets others write it too; a file held for reading is.
TEST_F(windows, a_file_held_for_writing_is_not_opened) {
  const std::string path = dir + "\\written.ogg";
  write_file(path, "OggS");
  const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  {
    const handle_ptr writer(open_handle(path, GENERIC_WRITE, all));
    EXPECT_TRUE(file_ptr(open_named(path)) == nullptr) << "a file held for writing is not opened";
  }
  {
    const handle_ptr reader(open_handle(path, GENERIC_READ, all));
    EXPECT_TRUE(file_ptr(open_named(path)) != nullptr) << "a file held for reading is opened";
  }
  DeleteFileA(path.c_str());
}

// brendlum-check opens a file for reading alone and shares it for everything:
// a file that another program holds open for writing opens, and while it is
// open others may write, rename and delete it.
TEST_F(windows, a_file_to_check_is_kept_from_nobody) {
  const std::string path = dir + "\\checked.ogg";
  write_file(path, "OggS\r\n\x1A");
  const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  {
    const handle_ptr writer(open_handle(path, GENERIC_WRITE, all));
    const file_ptr file(open_file_to_read({1, path.c_str()}));
    EXPECT_TRUE(file != nullptr) << "a file held for writing opens to be checked";
    if (!file) return;
    EXPECT_TRUE(open_error(path, GENERIC_WRITE, all) == 0) << "another program can write a file being checked";
    EXPECT_TRUE(open_error(path, DELETE, all) == 0) << "another program can delete or rename a file being checked";
    char bytes[8] = {};
    EXPECT_TRUE(std::fread(bytes, 1, 8, file.get()) == 7 && std::memcmp(bytes, "OggS\r\n\x1A", 7) == 0)
        << "the stream to check reads the bytes untranslated";
  }
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(file_ptr(open_file_to_read({1, path.c_str()})) != nullptr) << "a read-only file opens to be checked";
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(path.c_str());
  const std::string missing = dir + "\\missing.ogg";
  EXPECT_TRUE(file_ptr(open_file_to_read({1, missing.c_str()})) == nullptr && !exists(missing))
      << "a missing file is neither opened to be checked nor created";
  EXPECT_TRUE(file_ptr(open_file_to_read({1, dir.c_str()})) == nullptr) << "a directory is not opened to be checked";
}

// A name that is no file to rewrite gives no stream, and nothing is created.
// (A read-only file is refused too, but not under Wine run as root.)
TEST_F(windows, what_cannot_be_rewritten_is_not_opened) {
  const std::string missing = dir + "\\missing.ogg";
  EXPECT_TRUE(file_ptr(open_named(missing)) == nullptr && !exists(missing))
      << "a missing file is neither opened nor created";
  EXPECT_TRUE(file_ptr(open_named(dir)) == nullptr) << "a directory is not opened";
}

// Runs brendlum.exe in `dir` with the arguments `args` and the standard
// handles `in`, `out` and `err` (inherited when they are handles); its exit
// code, or -1 when it did not start.
long run_brendlum(const std::string& exe, const std::string& dir, const std::string& args, HANDLE in, HANDLE out,
                  HANDLE err) {
  std::string command = "\"" + exe + "\" " + args;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  const BOOL inherit = out != nullptr && out != INVALID_HANDLE_VALUE ? TRUE : FALSE;
  PROCESS_INFORMATION process{};
  if (CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, inherit, 0, nullptr, dir.c_str(), &startup,
                     &process) == 0) {
    return -1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<long>(code);
}

std::string crlf(const std::string& text) {
  std::string out;
  for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// The program, given a file that another program holds open for writing,
// says it cannot open it, leaves it as it is and goes on to the next file.
TEST_F(windows, the_program_leaves_a_file_held_for_writing_alone) {
  const std::string& exe = brendlum_exe;
  ASSERT_TRUE(exists(exe)) << "no brendlum.exe at " << exe;
  const std::string good = make_page({100, 3}, 1, 0, 1);
  const std::string right = make_page({255, 40}, 1, 1, 2);
  const std::string wrong = spoil_checksum(right, 3);
  write_file(dir + "\\held.ogg", good + wrong);
  write_file(dir + "\\free.ogg", good + wrong);
  const std::string out_path = dir + "\\out.txt";
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  long code = -1;
  {
    const handle_ptr writer(
        open_handle(dir + "\\held.ogg", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
    const HANDLE out_handle = CreateFileA(out_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
    const handle_ptr out(out_handle == INVALID_HANDLE_VALUE ? nullptr : out_handle);
    code = run_brendlum(exe, dir, "held.ogg free.ogg", nullptr, out.get(), out.get());
  }
  EXPECT_TRUE(code == 0) << "brendlum.exe ran and exited with 0, not " + std::to_string(code);
  const std::string expected =
      crlf(banner + cannot_open("held.ogg") + examining("free.ogg") + ok(1, good) + corrected(2, wrong, right));
  const std::string printed = read_file(out_path);
  EXPECT_TRUE(printed == expected) << "brendlum.exe printed:\n" + printed;
  EXPECT_TRUE(read_file(dir + "\\held.ogg") == good + wrong) << "the file held for writing was left alone";
  EXPECT_TRUE(read_file(dir + "\\free.ogg") == good + right) << "the next file was corrected";

  // With its standard output appended to the held file, as cmd does for
  // `brendlum.exe held.ogg >> held.ogg`: not even "Kann ... nicht öffnen!"
  // goes there, and the lost report makes the status 1.
  {
    const HANDLE append = CreateFileA((dir + "\\held.ogg").c_str(), FILE_APPEND_DATA,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inheritable,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const handle_ptr out(append == INVALID_HANDLE_VALUE ? nullptr : append);
    code = run_brendlum(exe, dir, "held.ogg", nullptr, out.get(), nullptr);
  }
  EXPECT_TRUE(code == 1) << "brendlum.exe with its output into the named file exited with 1, not " +
                                std::to_string(code);
  EXPECT_TRUE(read_file(dir + "\\held.ogg") == good + wrong) << "the report went into the named file";
  DeleteFileA((dir + "\\held.ogg").c_str());
  DeleteFileA((dir + "\\free.ogg").c_str());
  DeleteFileA(out_path.c_str());
}

// Started with no standard handles (invalid or null), the program still
// writes nothing but right checksums into a named file: the C runtime marks
// descriptors 0 to 2 as taken even then, with no handle behind them, and the
// program holds them on NUL, so a named file never gets one of them. The
// report is lost, so the run ends with status 1.
TEST_F(windows, closed_standard_handles_never_reach_a_named_file) {
  const std::string& exe = brendlum_exe;
  ASSERT_TRUE(exists(exe)) << "no brendlum.exe at " << exe;
  const std::string good = make_page({100, 3}, 1, 0, 1);
  const std::string right = make_page({255, 40}, 1, 1, 2);
  const std::string wrong = spoil_checksum(right, 0);
  const HANDLE nones[] = {INVALID_HANDLE_VALUE, nullptr};
  for (const HANDLE none : nones) {
    const std::string what = none == nullptr ? "null standard handles" : "invalid standard handles";
    const std::string path = dir + "\\wrong.ogg";
    write_file(path, good + wrong);
    const long code = run_brendlum(exe, dir, "wrong.ogg", none, none, none);
    EXPECT_TRUE(code == 1) << what + ": brendlum.exe ran and exited with 1, not " + std::to_string(code);
    EXPECT_TRUE(read_file(path) == good + right) << what + ": the file holds only its pages, corrected";
    DeleteFileA(path.c_str());
  }
}

// brendlum-check.exe, given a file that another program holds open for
// writing, checks it and leaves it as it is. With its standard output
// appended to one of the named files (`>>named.ogg`), it writes not a byte
// there and ends with status 2.
TEST_F(windows, the_checker_reads_a_file_held_for_writing) {
  ASSERT_TRUE(exists(check_exe)) << "no brendlum-check.exe at " << check_exe;
  const std::string good = make_page({100, 3}, 1, 0, 1);
  const std::string right = last_of_stream(make_page({255, 40}, 1, 1, 2));
  const std::string wrong = spoil_checksum(right, 3);
  write_file(dir + "\\held.ogg", good + wrong);
  const std::string out_path = dir + "\\out.txt";
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  long code = -1;
  {
    const handle_ptr writer(open_handle(dir + "\\held.ogg", GENERIC_WRITE, all));
    const HANDLE out_handle = CreateFileA(out_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
    const handle_ptr out(out_handle == INVALID_HANDLE_VALUE ? nullptr : out_handle);
    code = run_brendlum(check_exe, dir, "held.ogg", nullptr, out.get(), out.get());
  }
  EXPECT_TRUE(code == 1) << "brendlum-check.exe ran and exited with 1, not " + std::to_string(code);
  const std::string printed = read_file(out_path);
  EXPECT_TRUE(printed == crlf(examining("held.ogg") + should_be(2, wrong, right) + closing("held.ogg", 2, 1)))
      << "brendlum-check.exe printed:\n" + printed;
  EXPECT_TRUE(read_file(dir + "\\held.ogg") == good + wrong) << "the file held for writing was left as it was";

  {
    const HANDLE append = CreateFileA((dir + "\\held.ogg").c_str(), FILE_APPEND_DATA, all, &inheritable, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    const handle_ptr out(append == INVALID_HANDLE_VALUE ? nullptr : append);
    code = run_brendlum(check_exe, dir, "held.ogg", nullptr, out.get(), nullptr);
  }
  EXPECT_TRUE(code == 2) << "brendlum-check.exe with its output into the named file exited with 2, not " +
                                std::to_string(code);
  EXPECT_TRUE(read_file(dir + "\\held.ogg") == good + wrong) << "the report went into the named file";
  DeleteFileA((dir + "\\held.ogg").c_str());
  DeleteFileA(out_path.c_str());
}

// Makes `name` in `folder` with `bytes`, by the long form: a name that
// Windows would take for a device is made as a file. False when it is not.
bool make_file(const std::string& folder, const std::string& name, const std::string& bytes) {
  const HANDLE handle = CreateFileW((L"\\\\?\\" + wide(folder + "\\" + name)).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  const handle_ptr file(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
  DWORD written = 0;
  return file && WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
         written == bytes.size();
}

std::string read_long(const std::string& path) {
  std::string bytes;
  const HANDLE handle = CreateFileW((L"\\\\?\\" + wide(path)).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const handle_ptr file(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
  char chunk[4096];
  DWORD n = 0;
  while (file && ReadFile(file.get(), chunk, sizeof chunk, &n, nullptr) != 0 && n > 0) bytes.append(chunk, n);
  return bytes;
}

// Files whose names Windows would take for devices (copied from Linux or a
// NAS): named on the command line or found in a folder, each opens as the
// file it is, for brendlum and brendlum-check, and brendlum mends it.
TEST_F(windows, files_named_as_devices_open_as_files) {
  ASSERT_TRUE(exists(brendlum_exe) && exists(check_exe)) << "no brendlum.exe or brendlum-check.exe";
  const std::string good = make_page({100, 3}, 1, 0, 1);
  const std::string right = last_of_stream(make_page({255, 40}, 1, 1, 2));
  const std::string wrong = spoil_checksum(right, 3);
  const std::string music = dir + "\\music";
  CreateDirectoryA(music.c_str(), nullptr);
  const std::string names[] = {"Con .ogg", "aux.ogg", "com1.ogg", "nul.ogg"};  // in the walk's order
  for (const std::string& name : names) ASSERT_TRUE(make_file(music, name, good + wrong)) << "cannot make " << name;

  for (const std::string& name : names) {
    for (const std::string& path : {"music\\" + name, music + "\\" + name}) {
      const file_ptr mended(open_named(path));
      const file_ptr checked(open_file_to_read({1, path.c_str()}));
      std::string bytes(good.size() + wrong.size() + 1, '\0');
      EXPECT_TRUE(checked && std::fread(bytes.data(), 1, bytes.size(), checked.get()) == good.size() + wrong.size() &&
                  bytes.starts_with(good + wrong))
          << path << " does not open as the file to check";
      EXPECT_TRUE(mended != nullptr) << path << " does not open as the file to mend";
    }
  }

  // brendlum-check.exe on the folder checks each of them.
  const std::string out_path = dir + "\\out.txt";
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  const auto run_to_file = [&](const std::string& exe, const std::string& args) {
    const HANDLE out_handle = CreateFileA(out_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
    const handle_ptr out(out_handle == INVALID_HANDLE_VALUE ? nullptr : out_handle);
    return run_brendlum(exe, dir, args, nullptr, out.get(), out.get());
  };
  long code = run_to_file(check_exe, "music");
  EXPECT_TRUE(code == 1) << "brendlum-check.exe exited with " + std::to_string(code);
  std::string expected;
  for (const std::string& name : names) {
    expected += examining("music\\" + name) + should_be(2, wrong, right) + closing("music\\" + name, 2, 1);
  }
  expected +=
      "\nZusammen: 4 Dateien geprueft, 4 mit falschen Seiten, 0 nicht lesbar, 4 falsche Seiten insgesamt, davon 4 "
      "sicher zu korrigieren\n";
  std::string printed = read_file(out_path);
  EXPECT_TRUE(printed == crlf(expected)) << "brendlum-check.exe printed:\n" + printed;

  // brendlum.exe mends each, named relative to the current folder.
  code = run_to_file(brendlum_exe, "\"music\\Con .ogg\" music\\aux.ogg music\\com1.ogg music\\nul.ogg");
  EXPECT_TRUE(code == 0) << "brendlum.exe exited with " + std::to_string(code);
  expected = banner;
  for (const std::string& name : names)
    expected += examining("music\\" + name) + ok(1, good) + corrected(2, wrong, right);
  printed = read_file(out_path);
  EXPECT_TRUE(printed == crlf(expected)) << "brendlum.exe printed:\n" + printed;
  for (const std::string& name : names) {
    EXPECT_TRUE(read_long(music + "\\" + name) == good + right) << name << " was not mended";
  }
}

// `program` (brendlum.exe or brendlum-check.exe): `named` when given, or the
// one beside this test.
std::string program_path(const char* named, const char* program) {
  std::string name;
  if (named != nullptr) {
    name = named;
  } else {
    char self[MAX_PATH + 1];
    name.assign(self, GetModuleFileNameA(nullptr, self, sizeof self));
    name.resize(name.find_last_of("\\/") + 1);
    name += program;
  }
  // Absolute, as the child runs elsewhere: under Wine a Linux path names a
  // file on the current drive, which maps to the Linux root.
  char full[MAX_PATH + 1];
  const DWORD n = GetFullPathNameA(name.c_str(), sizeof full, full, nullptr);
  return n > 0 && n < sizeof full ? std::string(full, n) : name;
}

}  // namespace

// windows_test [GoogleTest's options] [BRENDLUM_EXE [BRENDLUM_CHECK_EXE]]
int main(int argc, char* argv[]) {
  testing::InitGoogleTest(&argc, argv);
  // Before any test moves the current directory.
  brendlum_exe = program_path(argc > 1 ? argv[1] : nullptr, "brendlum.exe");
  check_exe = program_path(argc > 2 ? argv[2] : nullptr, "brendlum-check.exe");
  return RUN_ALL_TESTS();
}
