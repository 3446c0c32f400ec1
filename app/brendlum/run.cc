// SPDX-License-Identifier: MIT
#include "run.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "check_pages.h"
#include "driver.h"
#include "end_request.h"
#include "open_file.h"
#include "report.h"
#include "texts.h"

namespace {

constexpr std::size_t stream_memory = 4096;

// What brendlum's run holds from file to file. What goes wrong with the run
// itself is said on standard error, each thing once, and makes the exit
// status 1.
struct mend_run {
  run_state run;
  bool failed = false;
  bool report_told = false;
  bool memory_told = false;
};

void say(mend_run* state, const char* text) {
  state->failed = true;
  tell(text);
}

// A report that cannot be written is said once. One whose reader has gone
// is not: nobody is left to read it, and the walks are what matters.
void check_report(mend_run* state) {
  if (state->report_told) return;
  int error = 0;
  switch (fate_of_report(state->run, &error)) {
    case report_fate::written:
    case report_fate::reader_gone:
      return;
    case report_fate::in_named_file:
      say(state, report_in_file_text);
      break;
    case report_fate::lost:
      state->failed = true;
      tell_reason(report_lost_format, error);
      break;
  }
  state->report_told = true;
}

// Closes a file the walk has written to, and says so when the system reports
// that what was written may not have reached the disk.
void close_written(file_ptr file) {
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

// Before the program ends by a signal: the report of what it did.
void write_out_report() { flush_report(stdout); }

void mend_named(mend_run* state, int index, const char* name) {
  errno = 0;
  file_ptr file = open_named(state->run, {index, name}, open_file);
  if (!file) {
    print_message(stdout, cannot_open[language::german], {name});
    if (errno == ENOMEM && !state->memory_told) {
      state->memory_told = true;
      say(state, in_language(out_of_memory_text, language::german));
    }
    return;
  }
  print_message(stdout, examining[language::german], {name});
  if (!check_pages(file.get(), stdout)) return;
  // A file saved under its name by another program while the walk was in it
  // (written anew and renamed over it, as editors do): the corrections went
  // to the file the name no longer leads to.
  const file_identity walked = identity_of(file.get());
  if (walked.known && !same_file(walked, identity_of(name))) print_report(stdout, replaced_text);
  close_written(std::move(file));
}

}  // namespace

int run(int argc, char* argv[]) {
  mend_run state;
  if (!start_run(&state.run)) return 1;
  before_end(write_out_report);
  ready_to_mend();
  keep_report_out_of_names(&state.run, argc, argv);

  print_report(stdout, banner_text);
  check_report(&state);
  if (argc <= 1) print_report(stdout, usage_text);
  // A stream takes a little memory when its file is opened, and gives it back
  // when it is closed. Taken once here, before any file is touched, the
  // library keeps it for every stream after.
  if (argc > 1) {
    void* const for_streams = std::malloc(stream_memory);
    if (for_streams == nullptr) {
      say(&state, in_language(out_of_memory_text, language::german));
      return 1;
    }
    std::free(for_streams);
  }
  for (int i = 1; i < argc; ++i) {
    mend_named(&state, i, argv[i]);
    check_report(&state);
    end_if_asked();
  }
  flush_report(stdout);
  check_report(&state);
  end_at_once();
  return state.failed ? 1 : 0;
}
