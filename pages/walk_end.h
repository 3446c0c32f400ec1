// SPDX-License-Identifier: MIT
#pragma once

// How a walk ended.
enum class walk_end {
  end_of_file,   // after whole pages (and at most four bytes more)
  not_a_page,    // at a page start without "OggS"
  partial_page,  // inside a page: the file ends there
  read_error,    // at a failed read
  in_use,        // another program changed the file (mend, repair)
  no_journal,    // a repair's undo journal could not be written: nothing of it is
                 // written to the file
};
