// SPDX-License-Identifier: MIT
// The library recipe, wherever a document gives it: look with
// brendlum-check --only-stale --list=FILE, then mend the files listed in
// FILE. A look without --only-stale lists damaged files too, and once
// mended their damage no longer shows to any checker.
//
// In the README, docs/, the man pages, the Windows README and
// brendlum-check's help text in each language, every line
// that mends from a list (xargs running brendlum, or PowerShell reading the
// list with ReadAllText) follows, within a few lines, a look with
// --only-stale and --list= naming the same file; every look that writes a
// list has --only-stale; and a recipe for a POSIX shell is the README's,
// word for word.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "check_texts.h"
#include "files.h"

namespace {

namespace fs = std::filesystem;

// How many lines above a mend its look may stand.
constexpr std::size_t look_within = 6;

// A line of a man page as it reads: "\-" is "-", "\e" is "\", "\&" is
// nothing, "\(ti" is "~" and "\(aq" is "'".
std::string unescaped(const std::string& line) {
  std::string text;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const std::string_view rest = std::string_view(line).substr(i);
    if (rest.starts_with("\\-")) {
      text += '-';
      ++i;
    } else if (rest.starts_with("\\&")) {
      ++i;
    } else if (rest.starts_with("\\e")) {
      text += '\\';
      ++i;
    } else if (rest.starts_with("\\(ti")) {
      text += '~';
      i += 3;
    } else if (rest.starts_with("\\(aq")) {
      text += '\'';
      i += 3;
    } else {
      text += line[i];
    }
  }
  return text;
}

std::vector<std::string> lines_of(const std::string& text, bool roff) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(roff ? unescaped(line) : line);
  }
  return lines;
}

// A word without the quotes or backquotes around it.
std::string bare(std::string word) {
  const std::string quotes = "\"'`";
  word.erase(0, word.find_first_not_of(quotes));
  while (!word.empty() && quotes.find(word.back()) != std::string::npos) word.pop_back();
  return word;
}

// The program a word names, without its folder and ".exe".
std::string program_of(const std::string& word) {
  std::string name = bare(word);
  name.erase(0, name.find_last_of("/\\") + 1);
  if (name.ends_with(".exe")) name.resize(name.size() - 4);
  return name;
}

struct command {
  std::string text;  // the program's name and its arguments, one space apart
  std::vector<std::string> arguments;
};

// The command of `program` on a line that runs it: its words up to the end
// of the line, a pipe, a ";", "&&" or "||", or the backquote that closes it.
std::optional<command> runs(const std::string& line, std::string_view program) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  // A name in backquotes of its own ("`brendlum-check`") is a name only.
  const auto named = std::find_if(words.begin(), words.end(), [&](const std::string& w) {
    return program_of(w) == program && w.find('`', 1) == std::string::npos;
  });
  if (named == words.end()) return std::nullopt;
  command run{program_of(*named), {}};
  for (auto word = named + 1; word != words.end(); ++word) {
    if (*word == "|" || *word == ";" || *word == "&&" || *word == "||") break;
    const std::size_t closed = word->find('`', 1);
    run.arguments.push_back(bare(word->substr(0, closed)));
    run.text += ' ' + run.arguments.back();
    if (closed != std::string::npos) break;
  }
  return run;
}

// The list a look writes: --list=FILE or --list FILE.
std::optional<std::string> list_written(const command& look) {
  for (std::size_t i = 0; i < look.arguments.size(); ++i) {
    const std::string& argument = look.arguments[i];
    if (argument.starts_with("--list=")) return argument.substr(7);
    if (argument == "--list") return i + 1 < look.arguments.size() ? look.arguments[i + 1] : "";
  }
  return std::nullopt;
}

// The list a line mends from, when it does: xargs running brendlum with
// "<FILE", or PowerShell's ReadAllText("FILE"). *xargs gets xargs's command.
std::optional<std::string> list_mended(const std::string& line, std::optional<command>* xargs) {
  *xargs = runs(line, "xargs");
  const std::vector<std::string> none;
  const std::vector<std::string>& arguments = *xargs ? (*xargs)->arguments : none;
  if (std::any_of(arguments.begin(), arguments.end(), [](const auto& a) { return program_of(a) == "brendlum"; })) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      if (arguments[i] == "<") return i + 1 < arguments.size() ? arguments[i + 1] : "";
      if (arguments[i].starts_with('<')) return arguments[i].substr(1);
    }
    return "";  // no list at all
  }
  xargs->reset();
  const std::string read = "ReadAllText(\"";
  const std::size_t at = line.find(read);
  if (at == std::string::npos) return std::nullopt;
  const std::size_t name = at + read.size();
  return line.substr(name, line.find('"', name) - name);
}

struct fault {
  std::size_t line;  // from 1
  std::string what;
};

struct recipe {
  std::size_t line;  // the mend's
  std::string look, mend;
};

struct recipes {
  std::vector<fault> faults;
  std::vector<recipe> for_a_shell;  // those that mend through xargs
};

// A brendlum-check that writes a list.
struct look {
  std::size_t line;
  std::string list;
  bool only_stale;
  std::string text;
};

recipes read_recipes(const std::vector<std::string>& lines) {
  std::vector<look> looks;
  recipes found;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t number = i + 1;
    if (const std::optional<command> run = runs(lines[i], "brendlum-check")) {
      if (const std::optional<std::string> list = list_written(*run)) {
        const bool only_stale =
            std::find(run->arguments.begin(), run->arguments.end(), "--only-stale") != run->arguments.end();
        looks.push_back({number, *list, only_stale, run->text});
        if (!only_stale) found.faults.push_back({number, "a look that writes a list without --only-stale"});
      }
    }
    std::optional<command> xargs;
    const std::optional<std::string> list = list_mended(lines[i], &xargs);
    if (!list) continue;
    const look* before = nullptr;
    for (auto l = looks.rbegin(); l != looks.rend() && l->line + look_within >= number && before == nullptr; ++l) {
      if (l->only_stale && l->list == *list) before = &*l;
    }
    if (before == nullptr) {
      found.faults.push_back({number, "mends from \"" + *list + "\" with no brendlum-check --only-stale --list=" +
                                          *list + " in the " + std::to_string(look_within) + " lines above"});
    } else if (xargs) {
      found.for_a_shell.push_back({number, before->text, xargs->text});
    }
  }
  return found;
}

// What is wrong with the recipes of a document, beside the README's.
std::vector<fault> faults_beside(const std::vector<std::string>& lines, const recipe& readme) {
  recipes found = read_recipes(lines);
  for (const recipe& r : found.for_a_shell) {
    if (r.look != readme.look || r.mend != readme.mend) {
      found.faults.push_back({r.line, "not the README's recipe: \"" + r.look + "\", then \"" + r.mend +
                                          "\", where it has \"" + readme.look + "\", then \"" + readme.mend + "\""});
    }
  }
  std::sort(found.faults.begin(), found.faults.end(), [](const fault& a, const fault& b) { return a.line < b.line; });
  return found.faults;
}

TEST(docs, every_library_recipe_is_the_readmes) {
  const fs::path source = BRENDLUM_SOURCE_DIR;
  const recipes in_readme = read_recipes(lines_of(read_file((source / "README.md").string()), false));
  ASSERT_FALSE(in_readme.for_a_shell.empty()) << "the README gives no library recipe";
  const recipe& readme = in_readme.for_a_shell.front();

  std::vector<fs::path> documents = {"README.md", fs::path("windows") / "README.txt"};
  for (const auto& [folder, extension] : {std::pair{"docs", ".md"}, std::pair{"man", ".1"}}) {
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(source / folder)) {
      if (entry.path().extension() == extension) found.push_back(fs::path(folder) / entry.path().filename());
    }
    ASSERT_FALSE(found.empty()) << "no " << extension << " file in " << (source / folder);
    documents.insert(documents.end(), found.begin(), found.end());
  }
  std::sort(documents.begin(), documents.end());

  for (const fs::path& document : documents) {
    const std::string text = read_file((source / document).string());
    const std::vector<std::string> raw = lines_of(text, false);
    for (const fault& f : faults_beside(lines_of(text, document.extension() == ".1"), readme)) {
      ADD_FAILURE_AT(document.generic_string().c_str(), static_cast<int>(f.line))
          << f.what << "\n    " << raw[f.line - 1];
    }
  }
  for (std::size_t l = 0; l < languages; ++l) {
    const std::vector<std::string> help = lines_of(check_usage_text[l], false);
    for (const fault& f : faults_beside(help, readme)) {
      ADD_FAILURE() << "brendlum-check --help, language " << l << ", line " << f.line << ": " << f.what << "\n    "
                    << help[f.line - 1];
    }
  }
}

// The check above, on recipes gone wrong in each way it must catch, and on
// lines that name the programs without being a recipe.
TEST(docs, a_recipe_other_than_the_readmes_is_found) {
  const recipe readme =
      read_recipes({"brendlum-check --only-stale --list=stale.list ~/Music", "xargs -0 -r brendlum <stale.list"})
          .for_a_shell.at(0);
  struct case_ {
    const char* what;
    std::string text;
    bool roff;
    std::vector<std::size_t> faults;  // the lines blamed
  } const cases[] = {
      {"the README's, indented, with a prompt",
       "    $ brendlum-check --only-stale --list=stale.list ~/Music\n    $ xargs -0 -r brendlum <stale.list\n",
       false,
       {}},
      {"in a man page",
       ".EX\n$ brendlum\\-check \\-\\-only\\-stale \\-\\-list=stale.list \\(ti/Music\n"
       "$ xargs \\-0 \\-r brendlum <stale.list\n.EE\n",
       true,
       {}},
      {"a man page's look without --only-stale",
       "$ brendlum\\-check \\-\\-list=wrong.list \\(ti/Music\n$ xargs \\-0 \\-r brendlum <wrong.list\n",
       true,
       {1, 2}},
      {"the look in one line, the mend in another",
       "`brendlum-check --only-stale --list=stale.list ~/Music`, then\n`xargs -0 -r brendlum <stale.list`\n",
       false,
       {}},
      {"a look without --only-stale, given alone", "  brendlum-check -q --list stale.list Music\n", false, {1}},
      {"the mend of another list than the look's",
       "brendlum-check --only-stale --list=stale.list ~/Music\nxargs -0 -r brendlum <wrong.list\n",
       false,
       {2}},
      {"the mend of no list",
       "brendlum-check --only-stale --list=stale.list ~/Music\nxargs -0 -r brendlum\n",
       false,
       {2}},
      {"the look too far above",
       "brendlum-check --only-stale --list=stale.list ~/Music\n\n\n\n\n\n\nxargs -0 -r brendlum <stale.list\n",
       false,
       {8}},
      {"xargs without -0",
       "brendlum-check --only-stale --list=stale.list ~/Music\nxargs -r brendlum <stale.list\n",
       false,
       {2}},
      {"another folder",
       "brendlum-check --only-stale --list=stale.list Music\nxargs -0 -r brendlum <stale.list\n",
       false,
       {2}},
      {"PowerShell, with --only-stale",
       "  & \"C:\\Tools\\brendlum-check.exe\" --only-stale --list=stale.list \"D:\\Music\"\n"
       "  [IO.File]::ReadAllText(\"stale.list\").Split([char]0) | ForEach-Object { & brendlum.exe $_ }\n",
       false,
       {}},
      {"PowerShell in a man page, without --only-stale",
       "PS> brendlum\\-check.exe \\-\\-list=wrong.list \\e\\eserver\\eMusic\n"
       "PS> [IO.File]::ReadAllText(\"wrong.list\").Split([char]0) |\n",
       true,
       {1, 2}},
      {"words that name the programs without running them",
       "| `brendlum-check: unbekannte Option` | `--list` without FILE |\n"
       "Its companion `brendlum-check` walks files; see `--list`.\n"
       "100,000 files (cksum through `find` and `xargs`)\n",
       false,
       {}},
  };
  for (const case_& c : cases) {
    std::vector<std::size_t> blamed;
    for (const fault& f : faults_beside(lines_of(c.text, c.roff), readme)) blamed.push_back(f.line);
    EXPECT_EQ(blamed, c.faults) << c.what;
  }
}

}  // namespace
