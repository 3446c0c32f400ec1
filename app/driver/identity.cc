// SPDX-License-Identifier: MIT
#include "identity.h"

#include "report.h"

// Compares the files behind standard output and error with the named ones and mutes the stream
// whose file matches. An unknown identity matches nothing, not even another unknown one, so a
// failed lookup mutes nothing. The outputs have to be identified before the names are checked
// against them.
bool same_file(const file_identity& a, const file_identity& b) {
  return a.known && b.known && a.device == b.device && a.inode == b.inode;
}

output_files identify_outputs() { return {identity_of_output(1), identity_of_output(2)}; }

namespace {

bool any_file(const output_files& outputs) { return outputs.output.known || outputs.error.known; }

void keep_out_of(const output_files& outputs, const file_identity& file) {
  if (same_file(outputs.output, file)) mute_report(stdout);
  // Tested as well, not instead: with `>>f.ogg 2>&1` both streams lead to one file and both are
  // muted.
  if (same_file(outputs.error, file)) mute_report(stderr);
}

}  // namespace

// Nothing is looked up when neither is a file, as when the report goes to a
// terminal or a pipe.
void keep_report_out_of_named(const output_files& outputs, int argc, char* argv[]) {
  for (int i = 1; any_file(outputs) && i < argc; ++i) keep_out_of(outputs, identity_of_argument({i, argv[i]}));
}

void keep_report_out_of_arguments(const output_files& outputs, const std::vector<int>& indices, char* argv[]) {
  for (const int i : indices) {
    // Leaves before the lookup, which on Windows opens the file.
    if (!any_file(outputs)) return;
    keep_out_of(outputs, identity_of_argument({i, argv[i]}));
  }
}

void keep_report_out_of(const output_files& outputs, std::FILE* file) {
  if (any_file(outputs)) keep_out_of(outputs, identity_of_open(file));
}
