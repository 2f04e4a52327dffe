/* The smallest native-messaging host: answers every frame with {"id":1}. The yardstick that
   kolvane-host's start-up and memory are measured against. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(void) {
  for (;;) {
    uint32_t n;
    if (fread(&n, sizeof(n), 1, stdin) != 1) return 0;
    char* body = malloc(n ? n : 1);
    if (!body || fread(body, 1, n, stdin) != n) return 0;
    free(body);
    static const char reply[] = "{\"id\":1}";
    uint32_t len = sizeof(reply) - 1;
    fwrite(&len, sizeof(len), 1, stdout);
    fwrite(reply, 1, len, stdout);
    fflush(stdout);
  }
}
