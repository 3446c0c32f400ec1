// SPDX-License-Identifier: MIT
#include "ogg_packets.h"

#include <map>

#include "ogg_pages.h"

namespace {

// Goes from the highest byte down, so the bytes 01 02 00 00 give 0x0201. At least four bytes must
// follow `at`.
std::uint32_t le32_at(const std::string& file, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(file[at + static_cast<std::size_t>(i)]);
  return v;
}

}  // namespace

std::vector<file_packet> packets_of(const std::string& file) {
  std::vector<file_packet> done;
  // Keyed by serial number, because pages of several streams may alternate while each has a packet
  // unfinished.
  std::map<std::uint32_t, file_packet> open;
  for (const page_span& page : whole_pages(file)) {
    const std::uint32_t serial = le32_at(file, page.start + 14);
    const std::size_t segments = static_cast<unsigned char>(file[page.start + 26]);
    std::size_t body = page.start + 27 + segments;
    // A page that does not continue a packet ends any the stream had open.
    if ((static_cast<unsigned char>(file[page.start + 5]) & 1) == 0) open.erase(serial);
    for (std::size_t s = 0; s < segments; ++s) {
      const std::size_t lacing = static_cast<unsigned char>(file[page.start + 27 + s]);
      file_packet& p = open[serial];
      p.serial = serial;
      p.bytes.append(file, body, lacing);
      // Offsets are kept byte by byte because a packet that runs over pages has headers between
      // its parts.
      for (std::size_t i = 0; i < lacing; ++i) p.at.push_back(body + i);
      body += lacing;
      // A lacing value of 255 means the packet goes on, into the next page if need be. A packet of
      // 510 bytes has the values 255, 255, 0: the 0 adds no bytes but ends it.
      if (lacing < 255) {
        done.push_back(std::move(p));
        open.erase(serial);
      }
    }
  }
  return done;
}

std::vector<file_packet> first_stream_packets(const std::string& file, std::size_t count) {
  std::vector<file_packet> packets;
  // The serial number takes bytes 14 to 17, so a shorter file has none to read.
  if (file.size() < 18) return packets;
  const std::uint32_t serial = le32_at(file, 14);
  for (file_packet& p : packets_of(file)) {
    if (p.serial == serial && packets.size() < count) packets.push_back(std::move(p));
  }
  return packets;
}
