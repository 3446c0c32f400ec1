// SPDX-License-Identifier: MIT
#include "repair_plan.h"

namespace {

// What each reason of a wrong page asks for, before size and disproof.
struct reason_plan {
  finding cause;
  repair_action action;
  finding disproved_by;  // the finding that takes it back, or itself for none
};

// Indexed by the finding's own value, so a row's place matters as much as its content. A row that
// names its own cause as disproved_by is one no later finding takes back.
constexpr reason_plan reason_plans[] = {
    {finding::checksum_bit, repair_action::restamp, finding::checksum_bit},
    {finding::checksum_zero, repair_action::restamp, finding::variant_disproved},
    {finding::checksum_zlib, repair_action::restamp, finding::variant_disproved},
    {finding::checksum_initial, repair_action::restamp, finding::variant_disproved},
    {finding::checksum_inverted, repair_action::restamp, finding::variant_disproved},
    {finding::sequence_number, repair_action::restamp, finding::sequence_number},
    {finding::header_flags, repair_action::restamp, finding::header_flags},
    {finding::serial_number, repair_action::restamp, finding::serial_disproved},
    {finding::stream_headers, repair_action::restamp, finding::headers_disproved},
    {finding::bit_flipped, repair_action::set_bit_back, finding::bit_flipped},
    {finding::header_text_bit, repair_action::restamp, finding::headers_disproved},
    {finding::header_bit, repair_action::set_bit_back, finding::header_bit},
    {finding::header_damaged, repair_action::leave, finding::header_damaged},
    {finding::unexplained, repair_action::leave, finding::unexplained},
};

// Evaluated while compiling, as a row out of place would give a page another reason's action:
// without the checksum_zero row, checksum_zlib, of value 2, would stand at index 1 and fail here.
constexpr bool plans_in_order() {
  for (std::size_t i = 0; i < std::size(reason_plans); ++i)
    if (static_cast<std::size_t>(reason_plans[i].cause) != i) return false;
  // The loop cannot see rows missing at the end; the count can, unexplained being the last reason.
  return std::size(reason_plans) == static_cast<std::size_t>(finding::unexplained) + 1;
}
static_assert(plans_in_order(), "a plan for every reason of a wrong page, in their order");

}  // namespace

repair_step plan_repair(const page_verdict& verdict) {
  // Comes first because only a reason has a row to index. Any other finding gets not_whole as
  // well, even on a whole page.
  if (!is_reason(verdict.cause) || !verdict.whole) return {repair_action::leave, left_because::not_whole};
  const reason_plan& plan = reason_plans[static_cast<std::size_t>(verdict.cause)];
  if (plan.action == repair_action::leave) return {repair_action::leave, left_because::not_proved};
  if (verdict.cause == finding::stream_headers && !verdict.headers_checked)
    return {repair_action::leave, left_because::headers_unchecked};
  if (verdict.disproved) return {repair_action::leave, left_because::disproved};
  // Size binds only the setting back of a bit: 11450 bytes pass, 11451 need codec_confirms, and a
  // restamp goes ahead at 65307.
  if (plan.action == repair_action::set_bit_back && verdict.size > most_set_back_size && !verdict.codec_confirms)
    return {repair_action::leave, left_because::too_large};
  return {plan.action, left_because::nothing};
}

bool disproved_in(const file_findings& found, finding cause) {
  if (!is_reason(cause)) return false;
  const finding by = reason_plans[static_cast<std::size_t>(cause)].disproved_by;
  // Without the first test a finding would disprove itself: one sequence_number counted in the
  // file would take back every sequence_number verdict.
  return by != cause && count_of(found, by) > 0;
}
