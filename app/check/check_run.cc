// SPDX-License-Identifier: MIT
#include "check_run.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "check_json.h"
#include "check_options.h"
#include "check_pages.h"
#include "check_report.h"
#include "check_stop.h"
#include "check_texts.h"
#include "driver.h"
#include "driver_texts.h"
#include "end_request.h"
#include "folder_walk.h"
#include "mend_list.h"
#include "open_file.h"
#include "progress.h"
#include "repair_file.h"
#include "repair_texts.h"
#include "report.h"
#include "surroundings.h"
#include "undo.h"
#include "user_charset.h"
#include "user_language.h"

#if !defined(BRENDLUM_VERSION)
#define BRENDLUM_VERSION "unknown"
#endif

namespace {

constexpr int all_right = 0;
constexpr int cannot_read = 2;

// The words that tell the two programs apart, the rest being shared.
struct program_texts {
  const plain_texts* usage;
  const char* version_format;
  const plain_texts* short_usage;
  const plain_texts* unknown_option_format;
  const plain_texts* option_without_file_format;
};
constexpr program_texts check_words{&check_usage_text, check_version_format, &short_usage_text, &unknown_option_format,
                                    &option_without_file_format};
constexpr program_texts repair_words{&repair_usage_text, repair_version_format, &repair_short_usage_text,
                                     &repair_unknown_option_format, &repair_option_without_file_format};

// What one run holds from file to file.
struct check_state {
  run_state run;
  bool told = false;  // a failure of the run itself was said on standard error
  mend_list list;
  bool list_failed = false;
  bool report_gone = false;      // the report cannot be written (report_lost)
  bool short_of_memory = false;  // the system refused the memory a folder's names need
  progress_terminal terminal{};
  progress_state progress;
  progress_counts done{};   // files done, those with a finding, those with a wrong page, bytes read
  run_counts counts;        // for the summary
  bool only_stale = false;  // list only files whose every wrong page is safe to correct
  bool quiet = false;       // -q: a line only for a file with a finding
  bool json = false;        // --json: JSON Lines in place of the lines
  int status = all_right;
  program_kind program = program_kind::check;
  const program_texts* words = &check_words;
  repair_setup repair;  // brendlum-repair's
  repair_counts repaired;
  bool journal_told = false;
  // The file walked now, from the start of its report to its end: what a
  // signal that ends the run there cuts.
  const char* under_way = nullptr;
};

check_state* running = nullptr;  // the run, for what a signal's end owes its report

void clear_progress(check_state* state) { clear_progress_line(&state->progress, state->terminal); }

// Says a failure of the run on standard error, once: the first one ends it.
void tell_once(check_state* state, const char* text) {
  if (state->told) return;
  clear_progress(state);
  state->told = true;
  tell(text);
}

// A report that cannot be written ends the run: its status is 2 whatever
// the other files hold. The reason is told, unless the reader has gone.
bool report_lost(check_state* state) {
  int error = 0;
  switch (fate_of_report(state->run, &error)) {
    case report_fate::written:
      return false;
    case report_fate::reader_gone:
      break;
    case report_fate::in_named_file:
      tell_once(state, in_language(check_report_in_file_text, report_language()));
      break;
    case report_fate::lost: {
      char line[256];
      std::snprintf(line, sizeof line, in_language(check_report_lost_format, report_language()), std::strerror(error));
      tell_once(state, line);
      break;
    }
  }
  return true;
}

void tell_list_failure(check_state* state, int error) {
  state->list_failed = true;
  char line[1024];
  std::snprintf(line, sizeof line, in_language(cannot_write_list_format, report_language()),
                name_as_printed(stderr, state->list.name).c_str(), std::strerror(error));
  tell_once(state, line);
}

// A name that a pipe cannot take whole is left out of the list, and said;
// false then.
bool list_name(check_state* state, const std::string& listed) {
  switch (add_to_mend_list(&state->list, listed)) {
    case list_entry::added:
      return true;
    case list_entry::failed:
      tell_list_failure(state, errno);
      return true;
    case list_entry::too_long:
      break;
  }
  clear_progress(state);
  print_message(stderr, list_name_too_long, {state->list.name, state->list.batch_size - 1, listed.c_str()});
  state->status = cannot_read;
  return false;
}

// Notes, and says once, that the report can no longer be written: after
// each file, and wherever a file opened may turn out to be standard output.
void notice_lost_report(check_state* state) {
  if (!state->report_gone) state->report_gone = report_lost(state);
}

// Whether the run ends here: the list or the report cannot be written, or
// memory ran short.
bool stopped(const check_state& state) {
  return state.list_failed || state.short_of_memory || state.report_gone || state.repair.journal.failed;
}

// Before anything goes to standard output: the progress line makes way when
// both are the same terminal.
void before_report(check_state* state) {
  if (state->terminal.shares_report) clear_progress(state);
}

void after_file(check_state* state) {
  if (!state->terminal.shown) return;
  if (state->terminal.shares_report) flush_report(stdout);
  show_progress_line(&state->progress, state->terminal, state->done);
}

void cannot_open_file(check_state* state, const char* name, int error) {
  before_report(state);
  if (state->json) {
    print_json_unreadable(name, false, error);
  } else if (state->quiet) {
    print_quiet_unreadable(name, false, error);
  } else {
    print_message(stdout, cannot_open, {name});
    print_message(stdout, line_end, {});
  }
  state->status = cannot_read;
  ++state->done.files;
  ++state->done.files_found;
  count_unreadable(&state->counts, false);
  after_file(state);
}

void cannot_read_folder(check_state* state, const char* name, int error) {
  before_report(state);
  if (state->json) {
    print_json_unreadable(name, true, error);
  } else if (state->quiet) {
    print_quiet_unreadable(name, true, error);
  } else {
    print_message(stdout, folder_unreadable, {name});
  }
  state->status = cannot_read;
  count_unreadable(&state->counts, true);
}

// A file walked: counted for the summary and the progress line.
void count_done(check_state* state, const walk_result& walk) {
  count_file(&state->counts, walk);
  ++state->done.files;
  state->done.bytes += walk.bytes_read;
  if (any_finding(walk.found)) ++state->done.files_found;
  if (walk.pages_wrong > 0) ++state->done.files_wrong;
  after_file(state);
}

// The journal that failed, said once: the run stops.
void tell_journal_failure(check_state* state) {
  const undo_journal& journal = state->repair.journal;
  if (!journal.failed || state->journal_told) return;
  state->journal_told = true;
  state->told = true;
  clear_progress(state);
  if (journal.name.empty()) {
    print_message(stderr, no_journal_folder, {std::strerror(journal.error)});
  } else {
    print_message(stderr, journal_failed, {journal.name.c_str(), std::strerror(journal.error)});
  }
}

void count_repair(repair_counts* counts, const walk_result& walk) {
  const bool changed = walk.pages_restamped + walk.pages_set_back > 0;
  counts->files_whole += changed && walk.pages_left == 0 ? 1 : 0;
  counts->files_in_part += changed && walk.pages_left > 0 ? 1 : 0;
  counts->files_left += !changed && walk.pages_left > 0 ? 1 : 0;
  counts->restamped += walk.pages_restamped;
  counts->set_back += walk.pages_set_back;
  counts->left += walk.pages_left;
}

// brendlum-repair's closing line of a file, or its -q line: the look's
// where it found no wrong page.
void tell_repaired(const check_state& state, const char* name, const walk_result& walk) {
  if (state.quiet) {
    if (walk.pages_wrong == 0 && !any_finding(walk.found)) return;
    print_message(stdout, quiet_name, {name});
    if (walk.pages_wrong > 0) {
      print_message(stdout, quiet_repaired, {walk.pages_restamped, walk.pages_set_back, walk.pages_left});
    }
    print_quiet_findings(walk, walk.pages_wrong > 0, true);
    return;
  }
  if (walk.pages_wrong == 0) {
    print_closing_line(name, walk);
    return;
  }
  print_message(
      stdout, state.repair.dry_run ? dry_run_closing_line : repair_closing_line,
      {name, walk.pages_checked, walk.pages_wrong, walk.pages_restamped, walk.pages_set_back, walk.pages_left});
}

// What the report owes the file under way when a signal ends the run in
// its walk (check_stop.h), where the walk's lines so far are whole: the
// end of its JSON object, and brendlum-repair's -q line when the file was
// changed, both saying that the rest of the file was not walked. The
// lines without -q need nothing more: the file simply has no closing line.
void finish_cut_file() {
  check_state* const state = running;
  if (state == nullptr || state->under_way == nullptr) return;
  const char* const name = state->under_way;
  state->under_way = nullptr;
  if (state->json) {
    print_json_file_cut();
    return;
  }
  const walk_result* const walk = walk_under_way();
  if (!state->quiet || state->program != program_kind::repair || walk == nullptr || !walk->wrote) return;
  print_message(stdout, quiet_name, {name});
  print_message(stdout, quiet_repaired, {walk->pages_restamped, walk->pages_set_back, walk->pages_left});
  print_quiet_parts(*walk, true, true);
  print_message(stdout, quiet_between, {});
  print_message(stdout, quiet_cut, {});
  print_message(stdout, line_end, {});
}

// A file's walk begins: its JSON object opened, or its line, unless -q.
// Returns where the walk's lines go: nowhere with -q.
std::FILE* begin_file(check_state* state, const char* name) {
  state->under_way = name;
  if (state->json) {
    print_json_file_start(name);
  } else if (!state->quiet) {
    before_report(state);
    print_message(stdout, examining, {name});
  }
  return state->quiet && !state->json ? nullptr : stdout;
}

// brendlum-repair: one open file, looked at and repaired.
void repair_one(check_state* state, file_ptr* file, const char* name) {
  std::FILE* const out = begin_file(state, name);
  const repaired_file done = repair_file(&state->repair, file, name, out, {report_language(), state->json});
  const walk_result& walk = done.walk;
  const int status = state->repair.journal.failed ? cannot_read : repair_status_of(walk);
  if (state->json) {
    print_json_repair_end(walk, state->repair.dry_run, done.cannot_write ? cannot_read : status,
                          done.cannot_write ? done.error : 0);
  }
  state->under_way = nullptr;
  before_report(state);
  if (state->json) {
    if (done.cannot_write) state->status = cannot_read;
  } else if (done.cannot_write) {
    if (state->quiet) print_message(stdout, quiet_name, {name});
    print_message(stdout, cannot_open_to_write, {name, std::strerror(done.error)});
    state->status = cannot_read;
  }
  if (!state->json) tell_repaired(*state, name, walk);
  tell_journal_failure(state);
  state->status = std::max(state->status, status);
  count_repair(&state->repaired, walk);
  count_done(state, walk);
}

// Walks one open file: its lines, and its name in the list when a page is
// wrong; brendlum-repair's is repaired.
void check_file(check_state* state, file_ptr* open, const char* name, const std::string& listed) {
  if (state->program == program_kind::repair) {
    repair_one(state, open, name);
    return;
  }
  std::FILE* const out = begin_file(state, name);
  const walk_result walk = walk_pages(open->get(), out, walk_mode::look, {report_language(), state->json});
  const bool found = any_finding(walk.found);
  bool put_on = false;
  const finding_row* const kept_off = kept_off_list(walk.found, state->only_stale, &put_on);
  const char* not_listed = kept_off != nullptr ? kept_off->name : put_on ? nullptr : nothing_to_mend;
  if (state->list.file && not_listed == nullptr && !list_name(state, listed)) not_listed = name_too_long;
  state->under_way = nullptr;
  if (state->json) {
    print_json_file_end(walk, not_listed);
  } else if (state->quiet) {
    if (found) {
      before_report(state);
      print_quiet_line(name, walk);
    }
  } else {
    print_closing_line(name, walk);
  }
  state->status = std::max(state->status, status_of(walk.found));
  count_done(state, walk);
}

void check_named_file(check_state* state, const command_argument& argument) {
  file_ptr file = open_named(state->run, argument, open_file_to_read);
  if (!file) {
    cannot_open_file(state, argument.name, errno);
    return;
  }
  notice_lost_report(state);
  if (stopped(*state)) return;
  check_file(state, &file, argument.name, listed_argument(argument));
}

void check_folder(check_state* state, folder_walk* walk) {
  for (notice_lost_report(state); !stopped(*state); notice_lost_report(state)) {
    end_if_asked();
    file_ptr file;
    switch (next_in_folder(walk, &file)) {
      case folder_step::done:
        return;
      case folder_step::unreadable:
        cannot_read_folder(state, walk->shown.c_str(), errno);
        break;
      case folder_step::cannot_open:
        cannot_open_file(state, walk->shown.c_str(), errno);
        break;
      case folder_step::link_passed:
        clear_progress(state);
        print_message(stderr, link_not_followed, {walk->shown.c_str()});
        break;
      case folder_step::file:
        // The list is no file to check; the report may not go into one.
        if (is_mend_list(state->list, file.get())) break;
        keep_report_out_of(state->run.outputs, file.get());
        notice_lost_report(state);
        if (stopped(*state)) return;
        check_file(state, &file, walk->shown.c_str(), listed_name(*walk));
        break;
    }
  }
}

int misused(const check_state& state, const check_options& options, const plain_texts& format) {
  // An argument, as a name is: it may be a file's name taken for an option.
  std::fprintf(stderr, in_language(format, report_language()),
               name_as_printed(stderr, options.misused_argument).c_str());
  std::fputs(in_language(*state.words->short_usage, report_language()), stderr);
  return cannot_read;
}

// --help, --version, or an option misused: the answer, and the exit status.
int answer(check_state* state, const check_options& options) {
  if (options.action == check_action::misused) {
    return misused(*state, options,
                   options.how_misused == misuse::file_missing   ? *state->words->option_without_file_format
                   : options.how_misused == misuse::list_missing ? option_without_list_format
                                                                 : *state->words->unknown_option_format);
  }
  if (options.action == check_action::help) {
    print_report(stdout, in_language(*state->words->usage, report_language()));
  } else {
    char line[64];
    std::snprintf(line, sizeof line, state->words->version_format, BRENDLUM_VERSION);
    print_report(stdout, line);
  }
  flush_report(stdout);
  return report_lost(state) ? cannot_read : all_right;
}

// Opens the list to mend (--list), when one is asked for. False, when it
// cannot be had, after saying why.
bool open_list(check_state* state, const check_options& options, char* argv[]) {
  if (options.list == nullptr) return true;
  const list_opening opening = open_mend_list(options, argv, &state->list);
  switch (opening) {
    case list_opening::opened:
      return true;
    case list_opening::failed:
      tell_list_failure(state, errno);
      return false;
    case list_opening::is_named:
    case list_opening::is_report:
    case list_opening::is_errors:
    case list_opening::is_ogg_file:
    case list_opening::is_no_list:
      break;
  }
  const plain_texts& format = opening == list_opening::is_named     ? list_is_named_format
                              : opening == list_opening::is_report  ? list_is_report_format
                              : opening == list_opening::is_errors  ? list_is_error_output_format
                              : opening == list_opening::is_no_list ? list_is_no_list_format
                                                                    : list_is_ogg_file_format;
  char line[1024];
  std::snprintf(line, sizeof line, in_language(format, report_language()),
                name_as_printed(stderr, options.list).c_str());
  tell_once(state, line);
  return false;
}

// brendlum-repair's end: the repair's summary, and the journal closed and
// named.
void end_repairs(check_state* state) {
  undo_journal& journal = state->repair.journal;
  const bool written = journal.synced;
  close_journal(&journal);
  tell_journal_failure(state);
  if (state->report_gone || state->json) return;
  before_report(state);
  const repair_counts& r = state->repaired;
  if (state->done.files > 1)
    print_message(stdout, repair_summary,
                  {r.files_whole, r.files_in_part, r.files_left, r.restamped, r.set_back, r.left});
  if (written) print_message(stdout, journal_named, {journal.name.c_str()});
}

// The end of a run that checked files: the summary, and the list closed.
int end_checks(check_state* state) {
  notice_lost_report(state);
  if (!stopped(*state) && state->json) {
    const undo_journal& journal = state->repair.journal;
    if (state->program == program_kind::repair) {
      print_json_summary(state->counts, &state->repaired, journal.synced ? journal.name.c_str() : nullptr);
    } else {
      print_json_summary(state->counts);
    }
  } else if (!stopped(*state) && state->done.files > 1) {
    before_report(state);
    print_summary(state->counts);
  }
  if (state->program == program_kind::repair) end_repairs(state);
  flush_report(stdout);
  clear_progress(state);
  if (state->list.file && !state->list_failed) {
    if (const int error = close_mend_list(&state->list); error != 0) tell_list_failure(state, error);
  }
  notice_lost_report(state);
  return stopped(*state) ? cannot_read : state->status;
}

// The names of a large folder do not fit in the memory the system grants
// (`ulimit -v`): the run ends here, and the list keeps the files with a
// wrong page found so far.
int ran_short_of_memory(check_state* state) {
  tell_once(state, in_language(out_of_memory_text, report_language()));
  state->short_of_memory = true;
  return end_checks(state);
}

// brendlum-repair's start: the guard ready, and the journal's name.
void start_repairs(check_state* state, const check_options& options) {
  ready_to_mend();
  state->repair.dry_run = options.dry_run;
  undo_journal& journal = state->repair.journal;
  journal.named = options.journal != nullptr;
  // A dry run writes nothing, not even the state folder. Without the
  // folder, the run stops at its first change, before it.
  if (journal.named) {
    journal.name = options.journal;
  } else if (!options.dry_run) {
    errno = 0;
    journal.name = journal_name_for(std::time(nullptr));
    if (journal.name.empty()) journal.error = errno != 0 ? errno : ENOENT;
  }
}

// The whole run, but for a lack of memory.
int check_all(check_state* state, int argc, char* argv[]) {
  report_in_language(user_language());
  // As in brendlum: no named file, nor the list, may become standard output
  // and take the report.
  if (!start_run(&state->run)) return cannot_read;
  if (!memory_to_spare()) return ran_short_of_memory(state);
  if (user_wants_utf8()) report_in_utf8();

  const check_options options = read_check_options(argc, argv, state->program);
  if (options.action != check_action::check) return answer(state, options);
  if (options.undo != nullptr) return undo_changes(options.undo);
  if (state->program == program_kind::repair) start_repairs(state, options);

  // Standard output or error may be one of the named files (`>>f.ogg`): not
  // a byte goes there.
  keep_report_out_of_names(&state->run, options.names, argv);
  // A report already lost (standard output closed, or a named file) ends
  // the run before the list is emptied.
  if (report_lost(state) || !open_list(state, options, argv)) return cannot_read;
  state->only_stale = options.only_stale;
  state->quiet = options.quiet;
  state->json = options.json;

  if (options.names.empty() && !options.json)
    print_report(stdout, in_language(*state->words->usage, report_language()));
  // No progress line beside JSON: its reader is a program.
  if (!options.json) state->terminal = find_progress_terminal();
  running = state;
  stop_cleanly_on_signals(&state->list, &state->progress, &state->terminal, finish_cut_file);
  state->progress.started_ms = now_ms();
  folder_walk walk;
  for (const int index : options.names) {
    end_if_asked();
    notice_lost_report(state);
    if (stopped(*state)) break;
    if (begin_folder_walk(&walk, {index, argv[index]})) {
      check_folder(state, &walk);
    } else {
      check_named_file(state, {index, argv[index]});
    }
  }
  const int status = end_checks(state);
  end_at_once();
  return status;
}

int run_program(int argc, char* argv[], program_kind program) {
  check_state state{};
  state.program = program;
  state.words = program == program_kind::repair ? &repair_words : &check_words;
  try {
    return check_all(&state, argc, argv);
  } catch (const std::bad_alloc&) {
    return ran_short_of_memory(&state);
  }
}

}  // namespace

int check_run(int argc, char* argv[]) { return run_program(argc, argv, program_kind::check); }

int repair_run(int argc, char* argv[]) { return run_program(argc, argv, program_kind::repair); }
