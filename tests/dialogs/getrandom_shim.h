#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum ShimMode {
  SHIM_COUNT,          /* words first, first + 1, ... */
  SHIM_TOP,            /* every word UINT32_MAX */
  SHIM_FAIL,           /* ENOSYS */
  SHIM_INTERRUPT_ONCE, /* EINTR, then counting */
};

void shim_set(enum ShimMode mode, uint32_t first);
int shim_calls(void);

#ifdef __cplusplus
}
#endif
