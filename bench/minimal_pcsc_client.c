/* The floor of the card operations: a minimal PC/SC client that sends the APDUs kolvane-host
   sends, in the same order, with nothing around them. One line on standard input names the
   operation (gentac, login or transact) and gets "ok" or the failing step back; login keeps
   its context and connection for the transact that follows, as the component does.
   gentac waits 100 ms before it connects, as the component must. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <winscard.h>

static SCARDCONTEXT context;
static SCARDHANDLE card;
static DWORD protocol;
static char reader[256];

static const BYTE kSelectAid[] = {0x00, 0xA4, 0x04, 0x00, 0x08, 0xA0, 0x00,
                                  0x00, 0x01, 0x72, 0x95, 0x00, 0x01, 0x00};
static const BYTE kSelectFile[] = {0x00, 0xA4, 0x02, 0x00, 0x02, 0x10, 0x01};
static const BYTE kVerify[] = {0x00, 0x20, 0x00, 0x10, 0x08, 0x12, 0x34,
                               0x56, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
static const BYTE kReadRecord[] = {0x00, 0xB2, 0x01, 0x05, 0xBB};
/* GENERATE TAC of "0001" + the first account + "100000", zero-padded to 32 bytes, then Le. */
static BYTE kGenerateTac[5 + 32 + 1] = {0x00, 0xE2, 0x10, 0x80, 0x20};
static const char kTacInput[] = "00018220001234567890100000";

static int Transmit(const BYTE* apdu, DWORD length) {
  SCARD_IO_REQUEST pci = {protocol, sizeof(SCARD_IO_REQUEST)};
  BYTE response[258];
  DWORD got = sizeof(response);
  if (SCardTransmit(card, &pci, apdu, length, NULL, response, &got) != SCARD_S_SUCCESS) return 0;
  if (got >= 2 && response[got - 2] == 0x90 && response[got - 1] == 0x00) return 1;
  fprintf(stderr, "minimal_pcsc_client: %02X %02X answered %02X %02X\n", apdu[0], apdu[1],
          got >= 2 ? response[got - 2] : 0, got >= 2 ? response[got - 1] : 0);
  return 0;
}
#define SEND(apdu) Transmit(apdu, sizeof(apdu))

static int Open(int wait) {
  if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, NULL, NULL, &context) != SCARD_S_SUCCESS) return 0;
  char* readers = NULL;
  DWORD length = SCARD_AUTOALLOCATE;
  if (SCardListReaders(context, NULL, (LPSTR)&readers, &length) != SCARD_S_SUCCESS) return 0;
  snprintf(reader, sizeof reader, "%s", readers);
  SCardFreeMemory(context, readers);
  if (wait) {
    struct timespec pause = {0, 100 * 1000 * 1000};
    nanosleep(&pause, NULL);
  }
  return SCardConnect(context, reader, SCARD_SHARE_EXCLUSIVE, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1,
                      &card, &protocol) == SCARD_S_SUCCESS;
}

static void Close(void) {
  SCardDisconnect(card, SCARD_LEAVE_CARD);
  SCardReleaseContext(context);
}

static const char* GenerateTac(void) {
  if (!Open(1)) return "connect";
  int ok = SEND(kSelectAid) && SEND(kVerify) && SEND(kSelectFile) && SEND(kReadRecord) &&
           SEND(kVerify) && SEND(kGenerateTac);
  Close();
  return ok ? "ok" : "apdu";
}

static const char* Login(void) {
  if (!Open(0)) return "connect";
  return SEND(kSelectAid) && SEND(kVerify) && SEND(kSelectFile) && SEND(kReadRecord) ? "ok"
                                                                                     : "apdu";
}

static const char* Transact(void) {
  int ok = SEND(kSelectFile) && SEND(kReadRecord) && SEND(kSelectFile) && SEND(kReadRecord) &&
           SEND(kSelectAid) && SEND(kVerify) && SEND(kGenerateTac);
  Close();
  return ok ? "ok" : "apdu";
}

int main(void) {
  char line[64];
  memcpy(kGenerateTac + 5, kTacInput, sizeof(kTacInput) - 1);
  while (fgets(line, sizeof line, stdin)) {
    const char* result = "unknown";
    if (strcmp(line, "gentac\n") == 0) result = GenerateTac();
    if (strcmp(line, "login\n") == 0) result = Login();
    if (strcmp(line, "transact\n") == 0) result = Transact();
    printf("%s\n", result);
    fflush(stdout);
  }
  return 0;
}
