// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "file_guard.h"
#include "journal_platform.h"

// brendlum-repair's undo journal: a text file, one line a record.
//
//   brendlum-repair journal 1
//   file DEVICE INODE SIZE MTIME_S MTIME_NS CTIME_S CTIME_NS NAME_IN_HEX
//   write OFFSET OLD_IN_HEX NEW_IN_HEX
//   ...
//
// A file's line comes before its writes: who it is, as it was then, and its
// full name. The repair's walk holds a file's writes to its end
// (repair_hold.h); then every one is recorded (record_writes) and the
// batch reaches the disk with one fsync before the first is made (or,
// for many, stage by stage, each before its own writes). Where
// the walk held too much, the file is walked twice: the first walk, which
// only looks, records every write the plan would make there, and the batch
// reaches the disk before the second walk makes any; a write of the second
// walk that the first did not plan (the file changed between them) is
// recorded, and on the disk, before its own batch is made. So a run ended
// at any moment, by a signal or a crash, leaves a journal that holds every
// change made; it may hold changes not made (those after a crash, the rest
// of a file, a page the second walk left after all). The undo tells the
// two apart as the file does: it puts the old bytes back only where the
// file still holds the new ones, which a change not made never left there.
//
// One journal is written for a run, and only once the run has something to
// write: in the user's state folder (journal_platform.h), named by the time
// the run began, or where --journal names it. It is never written over: a
// journal that is there already is refused.

struct undo_journal {
  std::string name;    // where it is, or is to be
  bool named = false;  // by --journal
  std::FILE* file = nullptr;
  bool failed = false;            // it could not be made or written: the run stops
  int error = 0;                  // then the system's reason
  std::FILE* for_file = nullptr;  // the walked file its last file line is for
  std::string shown;              // the name of the file walked now
  std::uint64_t writes = 0;       // recorded
  // The writes recorded for the file walked now, in its order, and the
  // first not yet met by the second walk.
  struct recorded {
    std::int64_t offset;
    std::size_t size;
    unsigned char old_bytes[4];
    unsigned char new_bytes[4];
  };
  std::vector<recorded> ahead;
  std::size_t next = 0;
  bool unsynced = false;  // records not yet on the disk
  bool synced = false;    // records have reached the disk: the journal is one to name
};

// The journal's name in the state folder for a run begun at `when` (seconds
// since 1970, UTC): brendlum-repair-YYYYMMDD-HHMMSS.journal, or empty,
// with errno, when the folder cannot be had.
std::string journal_name_for(std::int64_t when);

// The writes into `file` that a repair walk holds to the file's end,
// recorded (not yet on the disk). False when not (journal->failed, error).
// The journal is made at its first record.
bool record_writes(undo_journal* journal, std::FILE* file, const planned_write* writes, std::size_t count);
// The first of two walks over `file`: the writes the plan would make, recorded (not
// yet on the disk). False when not (journal->failed, error). The journal
// is made at its first record.
bool record_ahead(undo_journal* journal, std::FILE* file, const planned_write* writes, std::size_t count);
// Hands what is recorded to the disk: one fsync. False when not.
bool sync_journal(undo_journal* journal);
// The same, begun beside the caller, who must then wait for it
// (end_journal_sync); false when it cannot be begun or failed.
bool begin_journal_sync(undo_journal* journal);
bool end_journal_sync(undo_journal* journal);
// The second walk, before a batch of writes: each one recorded ahead, or
// recorded now and on the disk. False when not, and then nothing of the
// batch may be written.
bool record_batch(undo_journal* journal, std::FILE* file, const planned_write* writes, std::size_t count);

// Closes the journal; false, with errno, when what it held could not be
// written.
bool close_journal(undo_journal* journal);

// What a journal holds for one file.
struct journal_change {
  std::uint64_t offset;
  std::string old_bytes;
  std::string new_bytes;
};
struct journal_file {
  journal_identity identity;
  std::string name;
  std::vector<journal_change> changes;
};
// Reads the journal `name`; false when it cannot be read or is none.
bool read_journal(const char* name, std::vector<journal_file>* files);
