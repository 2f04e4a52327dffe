/* The floor of the card operations on Linux: the floor's card steps through pcsclite. One line
   on standard input names the operation (gentac, login or transact) and gets "ok" or the
   failing step back. */
#include <stdio.h>
#include <string.h>

#include "floor_card_steps.h"

int main(void) {
  char line[64];
  while (fgets(line, sizeof line, stdin)) {
    const char* result = "unknown";
    if (strcmp(line, "gentac\n") == 0) result = FloorGenerateTac();
    if (strcmp(line, "login\n") == 0) result = FloorLogin();
    if (strcmp(line, "transact\n") == 0) result = FloorTransact();
    printf("%s\n", result);
    fflush(stdout);
  }
  return 0;
}
