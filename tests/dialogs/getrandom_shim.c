/* Stands in for the C library's getrandom in one test program, so that the test can see that
 * the keypad's numbers come from it and can make it fail. */
#include <errno.h>
#include <stdint.h>
#include <string.h>
#include <sys/types.h>

#include "getrandom_shim.h"

static enum ShimMode g_mode = SHIM_COUNT;
static uint32_t g_next;
static int g_calls;

void shim_set(enum ShimMode mode, uint32_t first) {
  g_mode = mode;
  g_next = first;
  g_calls = 0;
}

int shim_calls(void) { return g_calls; }

ssize_t getrandom(void* buffer, size_t length, unsigned int flags) {
  (void)flags;
  ++g_calls;
  if (g_mode == SHIM_FAIL) {
    errno = ENOSYS;
    return -1;
  }
  if (g_mode == SHIM_INTERRUPT_ONCE) {
    g_mode = SHIM_COUNT;
    errno = EINTR;
    return -1;
  }
  uint8_t* out = buffer;
  size_t done = 0;
  while (done < length) {
    uint32_t word = g_mode == SHIM_TOP ? UINT32_MAX : g_next++;
    size_t n = length - done < sizeof word ? length - done : sizeof word;
    memcpy(out + done, &word, n);
    done += n;
  }
  return (ssize_t)length;
}
