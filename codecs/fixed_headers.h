// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "header_check.h"
#include "header_place.h"

// The headers of fixed layout, each the first packet of its stream: the
// Vorbis and Theora identification headers, OpusHead, the Ogg FLAC mapping
// packet with STREAMINFO, the Speex header. Their checks and the places of
// their fields.

header_verdict check_vorbis_identification(const unsigned char* p, std::size_t size);
header_verdict check_opus_head(const unsigned char* p, std::size_t size);
header_verdict check_flac_first(const unsigned char* p, std::size_t size);
header_verdict check_speex_header(const unsigned char* p, std::size_t size);
header_verdict check_theora_identification(const unsigned char* p, std::size_t size);

// The place of bit `bit` of byte `at` in the first packet of a stream of
// `what`.
header_place place_in_first_header(codec what, const unsigned char* p, std::size_t size, std::size_t at, unsigned bit);
