// SPDX-License-Identifier: MIT
// brendlum-check ended by Ctrl-C, Ctrl-Break or the console closed, on
// Windows (check_stop.h): the run's own flow writes out before the end
// (end_request.h).
#include <cstdio>

#include "check_stop.h"
#include "end_request.h"
#include "mend_list.h"
#include "progress.h"
#include "report.h"

namespace {

mend_list* watched_list = nullptr;
progress_state* watched_progress = nullptr;
const progress_terminal* watched_terminal = nullptr;
void (*finish_report_first)() = nullptr;

// The report first, finished, then the list: every name in it has its
// lines in the report.
void write_out_before_end() {
  if (watched_progress != nullptr && watched_terminal != nullptr)
    clear_progress_line(watched_progress, *watched_terminal);
  if (finish_report_first != nullptr) finish_report_first();
  flush_report(stdout);
  if (watched_list != nullptr && watched_list->file) close_mend_list(watched_list);
}

}  // namespace

void stop_cleanly_on_signals(mend_list* list, progress_state* progress, const progress_terminal* terminal,
                             void (*finish_report)()) {
  finish_report_first = finish_report;
  watched_list = list;
  watched_progress = progress;
  watched_terminal = terminal;
  before_end(write_out_before_end);
}

stop_held::stop_held() = default;
stop_held::~stop_held() = default;
