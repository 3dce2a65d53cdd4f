/*
 * Converts span text to seconds and back through one table of units. Parsing checks each part and
 * the running total against the limit and stores a result only on success; formatting takes whole
 * units off the remainder, largest first.
 */
#include "lister/common/spans.h"

namespace kyv_lister {
namespace {

struct SpanUnit {
  char letter;
  int64_t seconds;
};

// The largest first, as FormatSpan writes them.
constexpr SpanUnit kSpanUnits[] = {
    {'w', 7 * 86400}, {'d', 86400}, {'h', 3600}, {'m', 60}, {'s', 1},
};

const SpanUnit *UnitOf(char letter) {
  for (const SpanUnit &unit : kSpanUnits) {
    if (unit.letter == letter) return &unit;
  }
  return nullptr;
}

}  // namespace

bool ParseSpan(std::string_view text, int64_t *seconds) {
  int64_t total = 0;
  std::size_t at = 0;
  if (text.empty()) return false;
  while (at < text.size()) {
    int64_t number = 0;
    const std::size_t digits_at = at;
    // Each step stays under the limit, so the sum cannot overflow.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      number = number * 10 + (text[at++] - '0');
      if (number > kSpanMaxSeconds) return false;
    }
    // Refuses a part without digits ("d") and a number without a unit ("30").
    if (at == digits_at || at == text.size()) return false;
    const SpanUnit *unit = UnitOf(text[at++]);
    // Dividing the limit keeps the product below from overflowing: at 36600 days, 5228w passes and
    // 5229w does not.
    if (unit == nullptr || number > kSpanMaxSeconds / unit->seconds) {
      return false;
    }
    total += number * unit->seconds;
    if (total > kSpanMaxSeconds) return false;
  }
  if (total == 0) return false;
  *seconds = total;
  return true;
}

std::string FormatSpan(int64_t seconds) {
  if (seconds == 0) return "0s";
  std::string text = seconds < 0 ? "-" : "";
  // Negated as unsigned, since the lowest int64_t has no positive counterpart.
  uint64_t left =
      seconds < 0 ? uint64_t{0} - uint64_t(seconds) : uint64_t(seconds);
  for (const SpanUnit &unit : kSpanUnits) {
    if (unit.letter == 'w') continue;  // "30d" stays "30d", not "4w2d"
    const uint64_t count = left / uint64_t(unit.seconds);
    if (count == 0) continue;
    text += std::to_string(count) + unit.letter;
    left -= count * uint64_t(unit.seconds);
  }
  return text;
}

}  // namespace kyv_lister
