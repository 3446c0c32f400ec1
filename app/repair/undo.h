// SPDX-License-Identifier: MIT
#pragma once

// brendlum-repair --undo JOURNAL: for each file of the journal, from the
// last change back to the first, the old bytes go back wherever the file
// still holds the new ones, each write through the guard (file_guard.h) as
// the repair's did. A place that holds the old bytes was never written, or
// is back already; one that holds anything else was changed since, and
// keeps it, and the file is named. A file that is no longer the one repaired
// (another device, inode or size) is named and left whole. Returns the exit
// status: 0 all put back, 1 a file kept something, 2 the journal or a file
// could not be read or written.
int undo_changes(const char* journal_name);
