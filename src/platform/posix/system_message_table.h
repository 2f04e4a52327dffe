#pragma once
#include <cstdint>
#include <span>

namespace kolvane::platform {

// One code's texts, UTF-8, each ending in "\r\n".
struct SystemMessageEntry {
  uint32_t code;
  const char* english;
  const char* chinese;
};

std::span<const SystemMessageEntry> SystemMessageTable();

}  // namespace kolvane::platform
