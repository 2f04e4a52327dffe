#include "floor_card_steps.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif
#include <stdio.h>
#include <string.h>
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

static void PauseBeforeConnect(void) {
#ifdef _WIN32
  Sleep(100);
#else
  struct timespec pause = {0, 100 * 1000 * 1000};
  nanosleep(&pause, NULL);
#endif
}

static int Transmit(const BYTE* apdu, DWORD length) {
  SCARD_IO_REQUEST pci = {protocol, sizeof(SCARD_IO_REQUEST)};
  BYTE response[258];
  DWORD got = sizeof(response);
  if (SCardTransmit(card, &pci, apdu, length, NULL, response, &got) != SCARD_S_SUCCESS) return 0;
  if (got >= 2 && response[got - 2] == 0x90 && response[got - 1] == 0x00) return 1;
  fprintf(stderr, "floor: %02X %02X answered %02X %02X\n", apdu[0], apdu[1],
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
  if (wait) PauseBeforeConnect();
  return SCardConnect(context, reader, SCARD_SHARE_EXCLUSIVE, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1,
                      &card, &protocol) == SCARD_S_SUCCESS;
}

static void Close(void) {
  SCardDisconnect(card, SCARD_LEAVE_CARD);
  SCardReleaseContext(context);
}

static int SendGenerateTac(void) {
  memcpy(kGenerateTac + 5, kTacInput, sizeof(kTacInput) - 1);
  return SEND(kGenerateTac);
}

const char* FloorGenerateTac(void) {
  if (!Open(1)) return "connect";
  int ok = SEND(kSelectAid) && SEND(kVerify) && SEND(kSelectFile) && SEND(kReadRecord) &&
           SEND(kVerify) && SendGenerateTac();
  Close();
  return ok ? "ok" : "apdu";
}

const char* FloorLogin(void) {
  if (!Open(0)) return "connect";
  return SEND(kSelectAid) && SEND(kVerify) && SEND(kSelectFile) && SEND(kReadRecord) ? "ok"
                                                                                     : "apdu";
}

const char* FloorTransact(void) {
  int ok = SEND(kSelectFile) && SEND(kReadRecord) && SEND(kSelectFile) && SEND(kReadRecord) &&
           SEND(kSelectAid) && SEND(kVerify) && SendGenerateTac();
  Close();
  return ok ? "ok" : "apdu";
}
