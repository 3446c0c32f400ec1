// SPDX-License-Identifier: MIT
#include "repair_plan.h"

#include <gtest/gtest.h>

namespace {

// One row of the table below: a verdict as the look would hand it over, and the step plan_repair()
// must answer with. The name serves only to tell which row failed.
struct plan_case {
  const char* name;
  page_verdict verdict;
  repair_step step;
};

constexpr repair_step restamp{repair_action::restamp, left_because::nothing};
constexpr repair_step set_back{repair_action::set_bit_back, left_because::nothing};
// A page that is left always carries its reason, so the rows spell out only that; the two steps
// above carry left_because::nothing.
constexpr repair_step left(left_because why) { return {repair_action::leave, why}; }

// The verdicts are filled by position: cause, size, whole, disproved, codec_confirms,
// headers_checked. What a row leaves out keeps its default, a whole page, not disproved,
// unconfirmed, its headers checked; so {bit_flipped, 4000, false} is a cut page and nothing else.
// Rows with two grounds pin the order of the tests in plan_repair(): a bit the codec confirms on a
// cut page still ends as not_whole.
const plan_case plan_cases[] = {
    {"the checksum's own bit", {finding::checksum_bit, 4000}, restamp},
    {"checksum zero", {finding::checksum_zero, 65307}, restamp},
    {"zlib's checksum", {finding::checksum_zlib, 4000}, restamp},
    {"sequence number", {finding::sequence_number, 65307}, restamp},
    {"flags", {finding::header_flags, 27}, restamp},
    {"serial number", {finding::serial_number, 4000}, restamp},
    {"stream headers", {finding::stream_headers, 60000}, restamp},
    {"stream headers of an unknown codec",
     {finding::stream_headers, 4000, true, false, false, false},
     left(left_because::headers_unchecked)},
    {"a tag's text: stamped, the text kept", {finding::header_text_bit, 60000}, restamp},
    {"a bit at the largest size", {finding::bit_flipped, most_set_back_size}, set_back},
    {"a bit one byte beyond", {finding::bit_flipped, most_set_back_size + 1}, left(left_because::too_large)},
    {"a bit on the smallest page", {finding::bit_flipped, 27}, set_back},
    {"a header's bit", {finding::header_bit, 3000}, set_back},
    {"a header's bit on a large page", {finding::header_bit, 20000}, left(left_because::too_large)},
    {"a large page, the codec confirming", {finding::bit_flipped, 20000, true, false, true}, set_back},
    {"a large header page, the codec confirming", {finding::header_bit, 60000, true, false, true}, set_back},
    {"confirmed, but cut", {finding::bit_flipped, 20000, false, false, true}, left(left_because::not_whole)},
    {"a header that does not parse", {finding::header_damaged, 3000}, left(left_because::not_proved)},
    {"unexplained", {finding::unexplained, 100}, left(left_because::not_proved)},
    {"a variant disproved", {finding::checksum_initial, 4000, true, true}, left(left_because::disproved)},
    {"headers disproved", {finding::stream_headers, 4000, true, true}, left(left_because::disproved)},
    {"a page cut, stale", {finding::sequence_number, 4000, false}, left(left_because::not_whole)},
    {"a page cut, one bit", {finding::bit_flipped, 4000, false}, left(left_because::not_whole)},
    {"no reason of a wrong page", {finding::hole, 4000}, left(left_because::not_whole)},
};

// Action and reason are compared apart, since several rows share the action leave and differ only
// in why. EXPECT lets the remaining rows run after one fails.
TEST(repair_plan, each_verdict_gets_its_step) {
  for (const plan_case& c : plan_cases) {
    const repair_step step = plan_repair(c.verdict);
    EXPECT_EQ(step.action, c.step.action) << c.name;
    EXPECT_EQ(step.why, c.step.why) << c.name;
  }
}

// Only the finding that takes a kind of explanation back disproves it.
TEST(repair_plan, a_verdict_is_disproved_by_its_own_finding) {
  // Starts with no finding counted and is added to from here on, so each block of expectations
  // also sees the findings noted before it.
  file_findings found{};
  EXPECT_FALSE(disproved_in(found, finding::checksum_zlib));
  note_finding(&found, finding::variant_disproved, {1, 0, 0});
  EXPECT_TRUE(disproved_in(found, finding::checksum_zlib));
  // Still false, as only variant_disproved is counted so far and these two causes name other
  // findings in their rows.
  EXPECT_FALSE(disproved_in(found, finding::serial_number));
  EXPECT_FALSE(disproved_in(found, finding::stream_headers));
  note_finding(&found, finding::headers_disproved, {1, 0, 0});
  // A bit in a tag's text rests on the page being stream headers, so both causes fall with the one
  // finding headers_disproved.
  EXPECT_TRUE(disproved_in(found, finding::header_text_bit));
  EXPECT_TRUE(disproved_in(found, finding::stream_headers));
  note_finding(&found, finding::serial_disproved, {1, 0, 0});
  EXPECT_TRUE(disproved_in(found, finding::serial_number));
  // By now all three disproving findings are counted, and these two causes still stand: their rows
  // name themselves, which means nothing takes them back.
  EXPECT_FALSE(disproved_in(found, finding::sequence_number));
  EXPECT_FALSE(disproved_in(found, finding::bit_flipped));
}

}  // namespace
