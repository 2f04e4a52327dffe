/* The smallest native-messaging host that answers what a page sends first: `create` with an
   object and a property get with its value. The floor that kolvane-host's start-up and memory
   are measured against. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void Reply(const char* text) {
  uint32_t len = (uint32_t)strlen(text);
  fwrite(&len, sizeof(len), 1, stdout);
  fwrite(text, 1, len, stdout);
  fflush(stdout);
}

int main(void) {
  char reply[128];
  for (;;) {
    uint32_t n;
    if (fread(&n, sizeof(n), 1, stdin) != 1) return 0;
    char* body = malloc((size_t)n + 1);
    if (!body || fread(body, 1, n, stdin) != n) return 0;
    body[n] = '\0';
    const char* id = strstr(body, "\"id\":");
    long number = id ? strtol(id + 5, NULL, 10) : 0;
    if (strstr(body, "\"create\""))
      snprintf(reply, sizeof reply, "{\"id\":%ld,\"object\":1}", number);
    else
      snprintf(reply, sizeof reply, "{\"id\":%ld,\"hresult\":0,\"value\":\"\"}", number);
    free(body);
    Reply(reply);
  }
}
