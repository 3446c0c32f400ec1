// SPDX-License-Identifier: MIT
#include "crc.h"
#include "crc_table.h"

// Shifts the register eight bits per data byte; an empty run returns crc unchanged.
std::uint32_t crc_update_bytewise(std::uint32_t crc, const unsigned char* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) crc = (crc << 8) ^ crc_table[(crc >> 24) ^ data[i]];
  return crc;
}
