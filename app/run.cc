// SPDX-License-Identifier: MIT
#include "run.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "check_pages.h"
#include "file_identity.h"
#include "open_file.h"
#include "open_identity.h"
#include "report.h"
#include "surroundings.h"
#include "texts.h"

namespace {

constexpr std::size_t stream_memory = 4096;

struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

void print_name_between(const char* before, const char* name, const char* after) {
  print_report(stdout, before);
  print_name(stdout, name);
  print_report(stdout, after);
}

// Closes a file the walk has written to, and says so when the system reports
// that what was written may not have reached the disk.
void close_written(std::unique_ptr<std::FILE, file_closer> file) {
  errno = 0;
  const bool flushed = std::fflush(file.get()) == 0;
  int error = errno;
  const bool closed = std::fclose(file.release()) == 0;
  if (flushed && !closed) error = errno;
  if (flushed && closed) return;
  char line[256];
  const int size = std::snprintf(line, sizeof line, not_saved_format, std::strerror(error != 0 ? error : EIO));
  if (size > 0) print_report(stdout, line, std::min(static_cast<std::size_t>(size), sizeof line - 1));
}

}  // namespace

int run(int argc, char* argv[]) {
  bool output_was_closed = false;
  // Without the three standard descriptors held, a named file could become
  // standard output and take the report: no file is opened then.
  if (!hold_standard_descriptors(&output_was_closed)) {
    std::fprintf(stderr, cannot_hold_format, std::strerror(errno));  // when standard error is open
    return 1;
  }
  ignore_write_signals();
  ignore_stray_signals();

  // What goes wrong with the run itself is said on standard error, and makes
  // the exit status 1.
  bool failed = false;
  auto say = [&](const char* text) {
    failed = true;
    if (report_muted(stderr)) return;
    std::fputs(text, stderr);
    std::fflush(stderr);
  };
  // A report that cannot be written is said once. One whose reader has gone
  // is not: nobody is left to read it, and the walks are what matters.
  bool report_told = false;
  auto check_report = [&] {
    if (report_told) return;
    if (report_muted(stdout)) {
      report_told = true;
      say(report_in_file_text);
      return;
    }
    const int error = output_was_closed ? EBADF : report_error(stdout);
    if (error == 0 || error == EPIPE) return;
    char line[256];
    std::snprintf(line, sizeof line, report_lost_format, std::strerror(error));
    report_told = true;
    say(line);
  };

  // Standard output or error may be one of the named files (`>>f.ogg`,
  // `1<>f.ogg`): not a byte goes there.
  const output_files outputs = identify_outputs();
  keep_report_out_of_named(outputs, argc, argv);

  print_report(stdout, banner_text);
  check_report();
  if (argc <= 1) {
    print_report(stdout, usage_text);
  }
  // A stream takes a little memory when its file is opened, and gives it back
  // when it is closed. Taken once here, before any file is touched, the
  // library keeps it for every stream after.
  if (argc > 1) {
    void* const for_streams = std::malloc(stream_memory);
    if (for_streams == nullptr) {
      say(out_of_memory_text);
      return 1;
    }
    std::free(for_streams);
  }
  bool memory_told = false;
  for (int i = 1; i < argc; ++i) {
    errno = 0;
    std::unique_ptr<std::FILE, file_closer> file(open_file(i, argv[i]));
    if (!file) {
      print_name_between(cannot_open_before, argv[i], cannot_open_after);
      if (errno == ENOMEM && !memory_told) {
        memory_told = true;
        say(out_of_memory_text);
      }
    } else {
      keep_report_out_of(outputs, file.get());
      print_name_between(examining_before, argv[i], examining_after);
      if (check_pages(file.get(), stdout)) {
        // A file saved under its name by another program while the walk was
        // in it (written anew and renamed over it, as editors do): the
        // corrections went to the file the name no longer leads to.
        const file_identity walked = identity_of(file.get());
        if (walked.known && !same_file(walked, identity_of(argv[i]))) print_report(stdout, replaced_text);
        close_written(std::move(file));
      }
    }
    check_report();
  }
  flush_report(stdout);
  check_report();
  return failed ? 1 : 0;
}
