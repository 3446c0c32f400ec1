// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Packets taken out of an Ogg file's pages, for the tests of the codec
// headers. Each packet keeps where each of its bytes lies in the file, so
// that a test can damage a packet in the file itself.

struct file_packet {
  std::uint32_t serial;
  std::string bytes;
  std::vector<std::size_t> at;  // the file offset of each byte
};

// The packets of the file's whole pages (see whole_pages), each once it is
// complete, in the order they complete; a packet the file leaves unfinished
// is left out.
std::vector<file_packet> packets_of(const std::string& file);

// The first `count` packets of the stream whose first page comes first.
std::vector<file_packet> first_stream_packets(const std::string& file, std::size_t count);
