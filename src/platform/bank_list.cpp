#include "platform/origin.h"
#include "platform/settings.h"

namespace kolvane::platform {
namespace {

std::string Described(const Bank& bank) {
  return bank.name.empty() ? bank.source : "bank " + bank.name + " (" + bank.source + ")";
}

}  // namespace

const Bank* BankForOrigin(const Settings& settings, std::string_view origin) {
  for (const Bank& bank : settings.banks)
    if (OriginAllowed(origin, bank.allowedOrigins)) return &bank;
  return nullptr;
}

std::string SharedOriginFault(const std::vector<Bank>& banks) {
  for (size_t first = 0; first < banks.size(); ++first) {
    for (size_t second = first + 1; second < banks.size(); ++second) {
      for (const std::string& origin : banks[first].allowedOrigins) {
        if (OriginAllowed(origin, banks[second].allowedOrigins))
          return "the origin " + origin + " is listed by both " + Described(banks[first]) +
                 " and " + Described(banks[second]) + ": a page may belong to one bank only";
      }
    }
  }
  return {};
}

}  // namespace kolvane::platform
