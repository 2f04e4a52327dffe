#pragma once
#include <new>

#include "base/result_code.h"

namespace kolvane {

inline constexpr ResultCode E_OUTOFMEMORY_CODE = 0x8007000E;
inline constexpr ResultCode E_UNEXPECTED_CODE = 0x8000FFFF;

// Runs an operation's card sequence and then, whatever happened, its end steps. A raised result
// code becomes the result. Any other failure ends the sequence too and is reported with a code
// of its own (never as success). Nothing escapes.
template <typename Sequence, typename EndSteps>
ResultCode RunCardSequence(Sequence&& sequence, EndSteps&& endSteps) noexcept {
  ResultCode result = RC_OK;
  try {
    sequence();
  } catch (const ResultException& raised) {
    result = raised.code;
  } catch (const std::bad_alloc&) {
    result = E_OUTOFMEMORY_CODE;
  } catch (...) {
    result = E_UNEXPECTED_CODE;
  }
  try {
    endSteps();
  } catch (...) {
    if (result == RC_OK) result = E_UNEXPECTED_CODE;
  }
  return result;
}

}  // namespace kolvane
