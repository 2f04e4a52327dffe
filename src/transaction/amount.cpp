#include "transaction/amount.h"

#include <algorithm>

#include "platform/last_error.h"

namespace kolvane::transaction {
namespace {

constexpr size_t kMaxWithPoint = 20;
constexpr size_t kMaxWithoutPoint = 19;

bool IsAmountText(std::string_view amount) {
  size_t points = std::count(amount.begin(), amount.end(), '.');
  if (amount.empty() || points > 1) return false;
  if (amount.size() > (points ? kMaxWithPoint : kMaxWithoutPoint)) return false;
  return std::all_of(amount.begin(), amount.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// Adds one to a string of decimal digits, growing it on a carry out of the top.
void Increment(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return;
    }
    *it = '0';
  }
  digits.insert(digits.begin(), '1');
}

}  // namespace

int FormatAmount(std::string_view amount, std::string& out) {
  if (!IsAmountText(amount)) {
    platform::SetLastError(platform::kErrorInvalidParameter);
    return 0;
  }
  std::string whole, fraction;
  if (size_t point = amount.find('.'); point != std::string_view::npos) {
    whole = amount.substr(0, point);
    fraction = amount.substr(point + 1);
  } else {
    std::string padded = std::string(amount.size() < 2 ? 2 - amount.size() : 0, '0');
    padded += amount;
    whole = padded.substr(0, padded.size() - 2);
    fraction = padded.substr(padded.size() - 2);
  }
  // Hundredths as one digit string, then rounded on the third decimal.
  std::string cents = whole + (fraction + "00").substr(0, 2);
  if (fraction.size() > 2 && fraction[2] >= '5') Increment(cents);
  // Leading zeros go, but one digit stays before the point.
  if (cents.size() < 3) cents.insert(0, 3 - cents.size(), '0');
  size_t strip = 0;
  while (strip + 3 < cents.size() && cents[strip] == '0') ++strip;
  cents.erase(0, strip);

  std::string integer = cents.substr(0, cents.size() - 2);
  std::string text;
  for (size_t i = 0; i < integer.size(); ++i) {
    if (i > 0 && (integer.size() - i) % 3 == 0) text += ',';
    text += integer[i];
  }
  text += '.';
  text += cents.substr(cents.size() - 2);
  out = text;
  return static_cast<int>(text.size() + 1);
}

}  // namespace kolvane::transaction
