// SPDX-License-Identifier: MIT
#include "check_options.h"

#include <cstring>
#include <utility>

namespace {

constexpr char list_long[] = "--list";
constexpr char list_long_with_value[] = "--list=";
constexpr std::size_t list_long_size = sizeof list_long_with_value - 1;

constexpr char only_stale[] = "--only-stale";

check_options misused(check_options options, misuse how, const char* argument) {
  options.action = check_action::misused;
  options.how_misused = how;
  options.misused_argument = argument;
  return options;
}

// Short options run together, as getopt takes them: "-ql FILE", "-qlFILE",
// "-hq". -l takes the rest of the word for FILE, else the next argument,
// whatever it begins with. False for a letter that is no option.
bool read_short_options(check_options* options, int argc, char* const argv[], int* i) {
  const char* const argument = argv[*i];
  for (const char* letter = argument + 1; *letter != '\0'; ++letter) {
    switch (*letter) {
      case 'q':
        options->quiet = true;
        break;
      case 'h':
        options->action = check_action::help;
        return true;
      case 'l':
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

// A long option at argv[*i]: false for one brendlum-check does not know.
// --list takes FILE after "=", or the next argument, whatever it begins
// with.
bool read_long_option(check_options* options, int argc, char* const argv[], int* i) {
  const char* const argument = argv[*i];
  if (std::strcmp(argument, "--help") == 0) {
    options->action = check_action::help;
  } else if (std::strcmp(argument, "--version") == 0) {
    options->action = check_action::version;
  } else if (std::strcmp(argument, only_stale) == 0) {
    options->only_stale = true;
  } else if (std::strcmp(argument, "--quiet") == 0) {
    options->quiet = true;
  } else if (std::strcmp(argument, "--json") == 0) {
    options->json = true;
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

check_options read_check_options(int argc, char* const argv[]) {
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
    const bool known =
        argument[1] == '-' ? read_long_option(&options, argc, argv, &i) : read_short_options(&options, argc, argv, &i);
    if (!known) return misused(std::move(options), misuse::unknown, argument);
    if (options.action != check_action::check) return options;
  }
  if (options.only_stale && options.list == nullptr)
    return misused(std::move(options), misuse::list_missing, only_stale);
  return options;
}
