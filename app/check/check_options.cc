// SPDX-License-Identifier: MIT
#include "check_options.h"

#include <cstring>
#include <utility>

namespace {

// Reads the command line in one pass from left to right into one check_options. Names are kept as
// indexes into argv and the list as a pointer into it, so argv must outlive the result. A misuse,
// --help or --version returns at once with what was read up to there.
constexpr char list_long[] = "--list";
constexpr char list_long_with_value[] = "--list=";
// Without the terminating zero: 7, both the length to compare and the offset at which FILE begins.
constexpr std::size_t list_long_size = sizeof list_long_with_value - 1;

constexpr char only_stale[] = "--only-stale";

check_options misused(check_options options, misuse how, const char* argument) {
  options.action = check_action::misused;
  options.how_misused = how;
  options.misused_argument = argument;
  return options;
}

// An option with a value: "--NAME=VALUE", or "--NAME VALUE" (the next
// argument, whatever it begins with). Moves *i past what it takes; false
// when `argument` is not it. *value is null when the value is missing.
bool with_value(const char* name, int argc, char* const argv[], int* i, const char** value) {
  const char* const argument = argv[*i];
  const std::size_t size = std::strlen(name);
  if (std::strncmp(argument, name, size) != 0) return false;
  if (argument[size] == '=') {
    *value = argument[size + 1] != '\0' ? argument + size + 1 : nullptr;
    return true;
  }
  if (argument[size] != '\0') return false;
  *value = *i + 1 < argc && argv[*i + 1][0] != '\0' ? argv[++*i] : nullptr;
  return true;
}

// brendlum-repair's own long options; false when `argument` is none of them.
bool read_repair_option(check_options* options, int argc, char* const argv[], int* i) {
  const char* const argument = argv[*i];
  const char* value = nullptr;
  if (std::strcmp(argument, "--dry-run") == 0) {
    options->dry_run = true;
    return true;
  }
  if (with_value("--journal", argc, argv, i, &value)) {
    options->journal = value;
  } else if (with_value("--undo", argc, argv, i, &value)) {
    options->undo = value;
  } else {
    return false;
  }
  if (value == nullptr) *options = misused(std::move(*options), misuse::file_missing, argument);
  return true;
}

// Short options run together, as getopt takes them: "-ql FILE", "-qlFILE",
// "-hq". -l takes the rest of the word for FILE, else the next argument,
// whatever it begins with. False for a letter that is no option.
bool read_short_options(check_options* options, int argc, char* const argv[], int* i, program_kind program) {
  const char* const argument = argv[*i];
  for (const char* letter = argument + 1; *letter != '\0'; ++letter) {
    switch (*letter) {
      case 'q':
        options->quiet = true;
        break;
      case 'h':
        options->action = check_action::help;
        return true;
      case 'n':
        if (program != program_kind::repair) return false;
        options->dry_run = true;
        break;
      case 'l':
        if (program != program_kind::check) return false;
        if (letter[1] != '\0') {
          options->list = letter + 1;
          options->list_index = *i;
          return true;
        }
        if (*i + 1 >= argc || argv[*i + 1][0] == '\0') {
          options->action = check_action::misused;
          options->how_misused = misuse::file_missing;
          options->misused_argument = argument;
          return true;
        }
        options->list = argv[++*i];
        options->list_index = *i;
        return true;
      default:
        return false;
    }
  }
  return true;
}

// A long option at argv[*i]: false for one the program does not know.
// --list takes FILE after "=", or the next argument, whatever it begins
// with; brendlum-repair takes its own in place of --list and --only-stale.
bool read_long_option(check_options* options, int argc, char* const argv[], int* i, program_kind program) {
  const char* const argument = argv[*i];
  if (std::strcmp(argument, "--help") == 0) {
    options->action = check_action::help;
  } else if (std::strcmp(argument, "--version") == 0) {
    options->action = check_action::version;
  } else if (std::strcmp(argument, "--quiet") == 0) {
    options->quiet = true;
  } else if (std::strcmp(argument, "--json") == 0) {
    options->json = true;
  } else if (program == program_kind::repair) {
    return read_repair_option(options, argc, argv, i);
  } else if (std::strcmp(argument, only_stale) == 0) {
    options->only_stale = true;
  } else if (std::strncmp(argument, list_long_with_value, list_long_size) == 0) {
    if (argument[list_long_size] == '\0') {
      *options = misused(std::move(*options), misuse::file_missing, argument);
      return true;
    }
    options->list = argument + list_long_size;
    options->list_index = *i;
  } else if (std::strcmp(argument, list_long) == 0) {
    if (*i + 1 >= argc || argv[*i + 1][0] == '\0') {
      *options = misused(std::move(*options), misuse::file_missing, argument);
      return true;
    }
    options->list = argv[++*i];
    options->list_index = *i;
  } else {
    return false;
  }
  return true;
}

}  // namespace

check_options read_check_options(int argc, char* const argv[], program_kind program) {
  check_options options;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const char* const argument = argv[i];
    if (options_ended || argument[0] != '-' || argument[1] == '\0') {
      options.names.push_back(i);
      continue;
    }
    if (std::strcmp(argument, "--") == 0) {
      options_ended = true;
      continue;
    }
    const bool known = argument[1] == '-' ? read_long_option(&options, argc, argv, &i, program)
                                          : read_short_options(&options, argc, argv, &i, program);
    if (!known) return misused(std::move(options), misuse::unknown, argument);
    if (options.action != check_action::check) return options;
  }
  if (options.only_stale && options.list == nullptr)
    return misused(std::move(options), misuse::list_missing, only_stale);
  return options;
}
