// SPDX-License-Identifier: MIT
#include "driver.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "driver_texts.h"
#include "report.h"
#include "surroundings.h"
#include "user_charset.h"

namespace {

// Names go escaped to each of standard output and error that is a
// terminal, told once here. The user's character set is asked only then.
void show_names_safely() {
  const bool output = isatty(fileno(stdout)) != 0;
  const bool errors = isatty(fileno(stderr)) != 0;
  if (!output && !errors) return;
  const name_charset charset = names_charset();
  if (output) show_names_escaped(stdout, charset);
  if (errors) show_names_escaped(stderr, charset);
}

}  // namespace

bool start_run(run_state* run) {
  if (!hold_standard_descriptors(&run->output_was_closed)) {
    std::fprintf(stderr, in_language(cannot_hold_format, report_language()),
                 std::strerror(errno));  // when standard error is open
    return false;
  }
  ignore_write_signals();
  ignore_stray_signals();
  show_names_safely();
  return true;
}

// The identities stay in run->outputs, where open_named compares each opened file with them. Until
// this has run they are unknown, and an unknown identity matches no file.
void keep_report_out_of_names(run_state* run, int argc, char* argv[]) {
  run->outputs = identify_outputs();
  keep_report_out_of_named(run->outputs, argc, argv);
}

void keep_report_out_of_names(run_state* run, const std::vector<int>& indices, char* argv[]) {
  run->outputs = identify_outputs();
  keep_report_out_of_arguments(run->outputs, indices, argv);
}

// A muted report is settled first and leaves *error at 0. Standard output closed at start counts
// as EBADF whatever the stream says, since the null device held in its place takes writes without
// failing. For reader_gone *error is set as well, to EPIPE.
report_fate fate_of_report(const run_state& run, int* error) {
  *error = 0;
  if (report_muted(stdout)) return report_fate::in_named_file;
  *error = run.output_was_closed ? EBADF : report_error(stdout);
  if (*error == 0) return report_fate::written;
  return *error == EPIPE ? report_fate::reader_gone : report_fate::lost;
}

void tell(const char* text) {
  if (report_muted(stderr)) return;
  std::fputs(text, stderr);
  std::fflush(stderr);
}

void tell_reason(const char* format, int error) {
  // Room for 1023 bytes and the terminator; snprintf cuts a longer message there.
  char line[1024];
  std::snprintf(line, sizeof line, format, std::strerror(error));
  tell(line);
}

file_ptr open_named(const run_state& run, const command_argument& argument,
                    std::FILE* (*open)(const command_argument&)) {
  file_ptr file(open(argument));
  // The open stream is asked, not the name, so the answer holds for the very file the caller will
  // read.
  if (file) keep_report_out_of(run.outputs, file.get());
  return file;
}
