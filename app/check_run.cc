// SPDX-License-Identifier: MIT
#include "check_run.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "check_pages.h"
#include "check_texts.h"
#include "open_file.h"
#include "open_identity.h"
#include "report.h"
#include "surroundings.h"
#include "texts.h"

namespace {

constexpr int all_right = 0;
constexpr int found_wrong = 1;
constexpr int cannot_read = 2;

struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

void print_number(std::uint64_t number) {
  char digits[24];
  const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, number);
  print_report(stdout, digits, static_cast<std::size_t>(result.ptr - digits));
}

// "NAME: N Seiten geprueft, M falsch"
void print_closing_line(const char* name, const walk_result& walk) {
  print_name(stdout, name);
  print_report(stdout, pages_checked_before);
  print_number(walk.pages_checked);
  print_report(stdout, walk.pages_checked == 1 ? one_page_checked : pages_checked);
  print_number(walk.pages_wrong);
  print_report(stdout, pages_wrong_after);
}

int status_of(const walk_result& walk) {
  if (walk.end == walk_end::read_error) return cannot_read;
  if (walk.pages_wrong > 0 || walk.pages_checked == 0 || walk.end != walk_end::end_of_file) return found_wrong;
  return all_right;
}

}  // namespace

int check_run(int argc, char* argv[]) {
  bool output_was_closed = false;
  // As in brendlum: no named file may become standard output and take the
  // report.
  if (!hold_standard_descriptors(&output_was_closed)) {
    std::fprintf(stderr, cannot_hold_format, std::strerror(errno));  // when standard error is open
    return cannot_read;
  }
  ignore_write_signals();
  ignore_stray_signals();

  // A report that cannot be written ends the run: its status is 2 whatever
  // the other files hold. The reason is told on standard error, once, unless
  // the reader has gone.
  bool told = false;
  auto tell = [&](const char* text) {
    if (told || report_muted(stderr)) return;
    told = true;
    std::fputs(text, stderr);
    std::fflush(stderr);
  };
  auto report_lost = [&] {
    if (report_muted(stdout)) {
      tell(check_report_in_file_text);
      return true;
    }
    const int error = output_was_closed ? EBADF : report_error(stdout);
    if (error == 0) return false;
    if (error != EPIPE) {
      char line[256];
      std::snprintf(line, sizeof line, check_report_lost_format, std::strerror(error));
      tell(line);
    }
    return true;
  };

  // Standard output or error may be one of the named files (`>>f.ogg`): not
  // a byte goes there.
  const output_files outputs = identify_outputs();
  keep_report_out_of_named(outputs, argc, argv);

  int status = all_right;
  if (argc <= 1) print_report(stdout, check_usage_text);
  for (int i = 1; i < argc && !report_lost(); ++i) {
    const file_ptr file(open_file_to_read(i, argv[i]));
    if (!file) {
      print_report(stdout, cannot_open_before);
      print_name(stdout, argv[i]);
      print_report(stdout, cannot_open_after);
      print_report(stdout, "\n");
      status = cannot_read;
      continue;
    }
    keep_report_out_of(outputs, file.get());
    if (report_lost()) break;
    print_report(stdout, examining_before);
    print_name(stdout, argv[i]);
    print_report(stdout, examining_after);
    const walk_result walk = walk_pages(file.get(), stdout, walk_mode::look);
    print_closing_line(argv[i], walk);
    status = std::max(status, status_of(walk));
  }
  flush_report(stdout);
  return report_lost() ? cannot_read : status;
}
