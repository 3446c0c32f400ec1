// SPDX-License-Identifier: MIT
// brendlum-repair's undo journal where it cannot be written, and a run
// ended by a signal at any moment: no change without its record, the
// undo gives back the files as they were, and the report (-q, --json)
// tells every change made. (The library of damaged files,
// repaired and undone: check_reasons_test.)

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "files.h"
#include "launch.h"
#include "ogg_pages.h"
#include "report_facts.h"
#include "tmpfs_mount.h"

namespace {

namespace fs = std::filesystem;

struct repair : testing::Test {
  std::string dir = make_temp_dir();
  // Two files whose every page carries 0, as a writer that never made the
  // checksum leaves them: every page is to be stamped.
  std::string stale_file(std::size_t pages) const {
    std::string file;
    for (std::size_t i = 0; i < pages; ++i) {
      std::string page = page_of_size(200, 7, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i));
      if (i == 0) page[5] = 0x02;
      file += page;
    }
    for (std::size_t at = 0; at < file.size(); at += 200) file.replace(at + 22, 4, std::string(4, '\0'));
    return file;
  }
  std::string a = stale_file(40);
  std::string b = stale_file(30);
  void write_both() const {
    write_file(dir + "/a.ogg", a);
    write_file(dir + "/b.ogg", b);
  }
  bool both_untouched() const { return read_file(dir + "/a.ogg") == a && read_file(dir + "/b.ogg") == b; }
};

// A journal that cannot be made or written stops the run before its first
// change: neither file is touched, standard error says why, status 2.
TEST_F(repair, a_journal_that_cannot_be_written_stops_before_any_change) {
  struct journal_case {
    const char* name;
    std::function<void(launch&, const std::string& dir)> set_up;
    std::string said;
  };
  const tmpfs_mount full(dir + "/full", "size=64k");
  const std::vector<journal_case> cases = {
      {"no state folder: a file where it should be",
       [](launch& how, const std::string& d) {
         write_file(d + "/state", "");
         how.environment.push_back("XDG_STATE_HOME=" + d + "/state");
       },
       "Kein Ordner fuer das Undo-Journal (Not a directory)! Reparatur abgebrochen; --journal=JOURNAL nennt einen.\n"},
      {"--journal in a missing folder",
       [](launch& how, const std::string&) { how.args.insert(how.args.begin(), "--journal=nowhere/j"); },
       "Kann das Undo-Journal \"nowhere/j\" nicht schreiben (No such file or directory)! Reparatur abgebrochen, "
       "nichts ohne Journal geaendert.\n"},
      {"--journal that is there already",
       [](launch& how, const std::string& d) {
         write_file(d + "/old.journal", "keep");
         how.args.insert(how.args.begin(), "--journal=old.journal");
       },
       "Kann das Undo-Journal \"old.journal\" nicht schreiben (File exists)! Reparatur abgebrochen, nichts ohne "
       "Journal geaendert.\n"},
      {"ulimit -f", [](launch& how, const std::string&) { how.file_size_limit = 100; },
       "Kann das Undo-Journal \"JOURNAL\" nicht schreiben (File too large)! Reparatur abgebrochen, nichts ohne "
       "Journal geaendert.\n"},
      {"a full disk",
       [&full](launch& how, const std::string&) {
         // Filled up to its last block.
         std::ofstream(full.path + "/filler", std::ios::binary) << std::string(std::size_t{64} * 1024, 'x');
         how.args.insert(how.args.begin(), "--journal=" + full.path + "/j");
       },
       "Kann das Undo-Journal \"FULL/j\" nicht schreiben (No space left on device)! Reparatur abgebrochen, "
       "nichts ohne Journal geaendert.\n"},
  };
  // The state folder and ulimit -f are the Linux program's.
  const bool windows = starts_windows_program(repairer_command());
  for (const journal_case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "a full disk" && !full.mounted) continue;
    if (windows && (c.said.starts_with("Kein Ordner") || std::string(c.name) == "ulimit -f")) continue;
    fs::remove_all(dir + "/state");
    write_both();
    launch how = brendlum_repair({"a.ogg", "b.ogg"}, dir);
    how.err = to::pipe;
    c.set_up(how, dir);
    const finished ran = run(how);
    EXPECT_EQ(ran.status, 2) << ran.out;
    EXPECT_TRUE(both_untouched());
    std::string said = c.said;
    if (const std::size_t at = said.find("JOURNAL\""); at != std::string::npos) {
      // Named by the time the run began.
      const std::size_t from = ran.err.find(dir + "/state/brendlum/brendlum-repair-");
      ASSERT_NE(from, std::string::npos) << ran.err;
      said.replace(at, 7, ran.err.substr(from, ran.err.find('"', from) - from));
    }
    if (const std::size_t at = said.find("FULL/"); at != std::string::npos) said.replace(at, 4, full.path);
    EXPECT_EQ(ran.err, with_line_breaks(said));
    // The look says what it found, each wrong page not written, and no
    // journal with a change is named.
    const auto count = [&ran](const std::string& text) {
      std::size_t n = 0;
      for (std::size_t at = ran.out.find(text); at != std::string::npos; at = ran.out.find(text, at + 1)) ++n;
      return n;
    };
    EXPECT_TRUE(ran.out.starts_with(with_line_breaks("\nUntersuche Datei a.ogg ...\n")) &&
                ran.out.find(" falsch: 0 neu gestempelt, 0 Bit zurueckgesetzt, ") != std::string::npos &&
                ran.out.find("Undo-Journal") == std::string::npos)
        << ran.out;
    EXPECT_EQ(count(" nicht geschrieben, Datei unveraendert"), 40U) << ran.out;
    EXPECT_EQ(count(" falsch, richtig waere "), 40U) << ran.out;
    EXPECT_EQ(ran.out.find("b.ogg"), std::string::npos) << "the run went on";
  }
  EXPECT_EQ(read_file(dir + "/old.journal"), "keep");
}

// A large file's writes go in stages, each after its records reached the
// disk: a journal that fills up amid them stops the repair before the
// first write it could not record, and the undo gives back the rest.
TEST_F(repair, a_journal_full_amid_a_large_file_stops_where_its_records_end) {
  const tmpfs_mount small(dir + "/small", "size=1m");
  if (!small.mounted) GTEST_SKIP() << "no tmpfs here";
  a = stale_file(60000);
  write_file(dir + "/a.ogg", a);
  launch how = brendlum_repair({"--journal=" + small.path + "/j", "a.ogg"}, dir);
  how.err = to::pipe;
  const finished ran = run(how);
  EXPECT_EQ(ran.status, 2) << ran.err;
  EXPECT_NE(ran.err.find("nicht schreiben ("), std::string::npos) << ran.err;
  // Wine gives its own reason.
  if (!starts_windows_program(repairer_command())) {
    EXPECT_NE(ran.err.find("(No space left on device)"), std::string::npos) << ran.err;
  }
  const std::string now = read_file(dir + "/a.ogg");
  std::size_t stamped = 0;
  std::size_t first_left = 0;
  for (std::size_t at = 22; at < now.size(); at += 200) {
    const bool changed = now.compare(at, 4, a, at, 4) != 0;
    if (changed && first_left != 0) ADD_FAILURE() << "a page stamped after one left, at " << at;
    if (!changed && first_left == 0) first_left = at;
    stamped += changed ? 1 : 0;
  }
  // At least a first stage, and not all of them.
  EXPECT_GE(stamped, 16384U);
  EXPECT_LT(stamped, 60000U);
  const std::string written = with_line_breaks(" geschrieben\n");
  std::size_t lines = 0;
  for (std::size_t at = ran.out.find(written); at != std::string::npos; at = ran.out.find(written, at + 1)) ++lines;
  EXPECT_EQ(lines, stamped);
  EXPECT_EQ(run(brendlum_repair({"--undo", small.path + "/j"}, dir)).status, 0);
  EXPECT_TRUE(read_file(dir + "/a.ogg") == a) << "the undo did not give the file back";
}

// A bit is set back on a page of 11,450 bytes, and left on one a byte
// larger, where the checksum alone does not pin it down.
TEST_F(repair, a_bit_is_set_back_up_to_11450_bytes) {
  std::vector<std::string> pages;
  for (const std::size_t size : {std::size_t{100}, std::size_t{11450}, std::size_t{11451}, std::size_t{100}}) {
    std::string page = page_of_size(size, 9, static_cast<std::uint32_t>(pages.size()), 5);
    page[6] = 0x10;  // a granule position: audio
    if (pages.empty()) page[5] = 0x02;
    if (pages.size() == 3) page[5] = 0x04;
    pages.push_back(with_right_checksums(page));
  }
  std::string whole;
  for (const std::string& page : pages) whole += page;
  std::string flipped = whole;
  const std::size_t second = pages[0].size();
  const std::size_t third = second + pages[1].size();
  flipped[second + 5000] ^= 0x20;
  flipped[third + 5000] ^= 0x20;
  write_file(dir + "/bits.ogg", flipped);
  const finished done = run(brendlum_repair({"bits.ogg"}, dir));
  EXPECT_EQ(done.status, 1);
  std::string expected = flipped;
  expected[second + 5000] ^= 0x20;
  EXPECT_TRUE(read_file(dir + "/bits.ogg") == expected);
  EXPECT_NE(done.out.find(with_line_breaks("... Page 2: Bit 5 von Byte " + std::to_string(second + 5000) +
                                           " zurueckgesetzt, die Seite ist wieder wie vorher\n")),
            std::string::npos)
      << done.out;
  EXPECT_NE(done.out.find(with_line_breaks(
                "... Page 3: gelassen, Seite groesser als 11450 Bytes und das Bit vom Codec nicht bestaetigt\n")),
            std::string::npos)
      << done.out;
}

// The records of a journal: each write, with the file's name.
struct journal_write {
  std::string name;
  std::uint64_t offset;
  std::string old_bytes, new_bytes;
};
std::string from_hex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}
std::vector<journal_write> records_of(const std::string& journal) {
  std::vector<journal_write> writes;
  std::istringstream in(read_file(journal));
  std::string line;
  std::string name;
  while (std::getline(in, line)) {
    if (in.eof()) break;  // a last line the signal cut
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "file") {
      std::string skip;
      for (int i = 0; i < 7; ++i) fields >> skip;
      fields >> name;
      name = from_hex(name);
    } else if (kind == "write") {
      journal_write w{name, 0, "", ""};
      std::string o;
      std::string n;
      fields >> w.offset >> o >> n;
      w.old_bytes = from_hex(o);
      w.new_bytes = from_hex(n);
      writes.push_back(w);
    }
  }
  return writes;
}

// Ended by a signal at any moment: every byte the run changed is in its
// journal, each record is of the file as it was or as the repair leaves it
// (a change made, or one not made yet), and --undo gives back the files as
// they were.
TEST_F(repair, a_signal_at_any_moment_leaves_a_journal_the_files_agree_with) {
  if (starts_windows_program(repairer_command())) GTEST_SKIP() << "signals are sent to the Linux program";
  a = stale_file(60000);
  b = stale_file(20000);
  // The moments are spread over a run's own length: the repair writes a
  // file only at the end of its walk, which under an emulator takes long.
  write_both();
  const auto began = std::chrono::steady_clock::now();
  ASSERT_EQ(run(brendlum_repair({"a.ogg", "b.ogg"}, dir)).status, 0);
  const auto whole_run = std::chrono::steady_clock::now() - began;
  int with_journal = 0;
  int stopped_midway = 0;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (const int tenths : {0, 1, 3, 5, 6, 7, 8, 9}) {
      SCOPED_TRACE(std::to_string(signal) + " after " + std::to_string(tenths) + "/10 of a run");
      fs::remove_all(dir + "/state");
      write_both();
      running child = start(brendlum_repair({"a.ogg", "b.ogg"}, dir));
      std::this_thread::sleep_for(whole_run * tenths / 10);
      kill(child.pid, signal);
      const finished end = finish(child);
      EXPECT_TRUE(end.status == 128 + signal || end.status == 0) << end.status;
      std::vector<std::string> journals;
      if (fs::exists(dir + "/state/brendlum"))
        for (const auto& j : fs::directory_iterator(dir + "/state/brendlum")) journals.push_back(j.path().string());
      if (journals.empty()) {
        EXPECT_TRUE(both_untouched()) << "changed without a journal";
        continue;
      }
      ASSERT_EQ(journals.size(), 1U);
      ++with_journal;
      if (end.status == 128 + signal) ++stopped_midway;
      std::string now_a = read_file(dir + "/a.ogg");
      std::string now_b = read_file(dir + "/b.ogg");
      // The report has a line for each checksum written, and no more.
      std::size_t stamped = 0;
      for (std::size_t at = 22; at < now_a.size(); at += 200) stamped += now_a.compare(at, 4, a, at, 4) != 0 ? 1 : 0;
      for (std::size_t at = 22; at < now_b.size(); at += 200) stamped += now_b.compare(at, 4, b, at, 4) != 0 ? 1 : 0;
      std::size_t lines = 0;
      for (std::size_t at = end.out.find(" geschrieben\n"); at != std::string::npos;
           at = end.out.find(" geschrieben\n", at + 1))
        ++lines;
      EXPECT_EQ(lines, stamped) << "the report and the files disagree";
      // The journal's changes, taken back by hand, give the files as they were.
      for (const journal_write& w : records_of(journals[0])) {
        std::string& now = w.name.ends_with("/a.ogg") ? now_a : now_b;
        const std::string held = now.substr(w.offset, w.new_bytes.size());
        EXPECT_TRUE(held == w.new_bytes || held == w.old_bytes) << "a record of neither old nor new bytes";
        if (held == w.new_bytes) now.replace(w.offset, w.old_bytes.size(), w.old_bytes);
      }
      EXPECT_TRUE(now_a == a && now_b == b) << "a change not in the journal";
      const finished undone = run(brendlum_repair({"--undo", journals[0]}, dir));
      EXPECT_EQ(undone.status, 0) << undone.out;
      EXPECT_TRUE(both_untouched()) << "--undo did not give the files back";
    }
  }
  // The moments fell before, amid and after the writes.
  EXPECT_GT(with_journal, 0);
  EXPECT_GT(stopped_midway, 0);
}

// Ended by a signal amid a file, the report is still whole and tells every
// change made: with -q the line of each file changed; with --json every
// line a whole object (brendlum-check's too), the cut file's marked. The
// repair writes a file only at the end of its walk, and a signal waits for
// those writes: a file it ends amid is unchanged. The moments are spread
// over a run's own length.
TEST_F(repair, a_signal_amid_a_file_leaves_a_report_of_every_change) {
  if (starts_windows_program(repairer_command())) GTEST_SKIP() << "signals are sent to the Linux program";
  a = stale_file(60000);
  b = stale_file(20000);
  const auto stamped_in = [](const std::string& now, const std::string& was) {
    std::size_t stamped = 0;
    for (std::size_t at = 22; at < now.size(); at += 200) stamped += now.compare(at, 4, was, at, 4) != 0 ? 1 : 0;
    return stamped;
  };
  write_both();
  const auto began = std::chrono::steady_clock::now();
  ASSERT_EQ(run(brendlum_repair({"-q", "a.ogg", "b.ogg"}, dir)).status, 0);
  const auto whole_run = std::chrono::steady_clock::now() - began;
  struct mode {
    bool repairs;
    std::vector<std::string> args;
  } const modes[] = {
      {true, {"-q", "a.ogg", "b.ogg"}}, {true, {"--json", "a.ogg", "b.ogg"}}, {false, {"--json", "a.ogg", "b.ogg"}}};
  for (const mode& m : modes) {
    int cut = 0;  // runs that the signal ended amid a file, told so
    for (int tenth = 1; tenth < 10; tenth += 2) {
      SCOPED_TRACE((m.repairs ? "brendlum-repair " : "brendlum-check ") + m.args[0] + " after " +
                   std::to_string(tenth) + "/10 of a run");
      fs::remove_all(dir + "/state");
      write_both();
      running child = start(m.repairs ? brendlum_repair(m.args, dir) : brendlum_check(m.args, dir));
      std::this_thread::sleep_for(whole_run * tenth / 10);
      kill(child.pid, SIGTERM);
      const finished end = finish(child);
      ASSERT_TRUE(end.status == 128 + SIGTERM || end.status == 0 || (!m.repairs && end.status == 1)) << end.status;
      const std::size_t stamped[] = {stamped_in(read_file(dir + "/a.ogg"), a),
                                     stamped_in(read_file(dir + "/b.ogg"), b)};
      EXPECT_TRUE(stamped[0] == 0 || stamped[0] == 60000) << stamped[0] << " of a.ogg's pages";
      EXPECT_TRUE(stamped[1] == 0 || stamped[1] == 20000) << stamped[1] << " of b.ogg's pages";
      if (m.args[0] == "-q") {
        // "NAME: R neu gestempelt, ..." with R the checksums written.
        const std::string ends_cut = "; durch Signal beendet, Rest der Datei nicht untersucht\n";
        for (std::size_t f = 0; f < 2; ++f) {
          const std::string name = f == 0 ? "a.ogg: " : "b.ogg: ";
          const std::size_t line = end.out.find(name);
          if (stamped[f] == 0) {
            EXPECT_EQ(line, std::string::npos) << end.out;
            continue;
          }
          ASSERT_NE(line, std::string::npos) << "no line for " << stamped[f] << " changes: " << end.out;
          const std::string told = std::to_string(stamped[f]) + " neu gestempelt, 0 Bit zurueckgesetzt, 0 gelassen";
          EXPECT_EQ(end.out.compare(line + name.size(), told.size(), told), 0) << end.out;
          cut += end.out.find(ends_cut, line) != std::string::npos ? 1 : 0;
        }
        continue;
      }
      // Read by Python's JSON parser, strictly; the checksums written each
      // have their page's object.
      std::size_t restamped[2] = {0, 0};
      std::size_t file = 2;
      for (const std::string& fact : facts_of_json(end.out)) {
        if (fact.starts_with("file ") || fact.starts_with("repaired ") || fact.starts_with("cut ")) {
          file = fact.find(hex_of("a.ogg")) != std::string::npos ? 0 : 1;
          cut += fact.starts_with("cut ") ? 1 : 0;
        }
        if (fact.ends_with(" restamped")) ++restamped[file];
      }
      EXPECT_EQ(restamped[0], stamped[0]);
      EXPECT_EQ(restamped[1], stamped[1]);
      EXPECT_EQ(end.out.find("\"kind\":\"summary\"") != std::string::npos, end.status != 128 + SIGTERM) << end.out;
    }
    if (!m.repairs) {
      EXPECT_GT(cut, 0) << "no moment fell amid a file";
    }
  }
}

}  // namespace
