/*
 * Exercises the PC/SC binding, and the context, card and session handles built on it, against
 * copies of a fake library that record what reaches them. One table of wrapper calls drives the
 * binding tests: an entry calls a wrapper with fixed arguments, and the test then asks the fake
 * which function it saw. The out arguments are globals that keep their values between tests, so
 * expectations on them follow calls that have just written them. The fake's counters and forced
 * result live in the loaded copy, so they last until they are reset or that copy is unloaded.
 */
#include "card/winscard_binding.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "card/pcsc_handles.h"
#include "fake_pcsc_copy.h"
#include "platform/last_error.h"

namespace kolvane::card {
namespace {

// These have to match the markers the copies are compiled with. The fake puts its marker in the
// upper half of the handles it gives: marker 10 gives context 0xA00C0 and card 0xA00CA, marker 11
// gives 0xB00C0 and 0xB00CA.
constexpr int kMarkerA = 10, kMarkerB = 11, kMarkerNoReconnect = 12;

using Fake = test::FakePcsc;

// Every wrapper, called with arguments the fake can check.
struct WrapperCall {
  // Compared with the name the fake takes from __func__, so it must be spelled exactly like the C
  // entry.
  const char* function;
  std::function<uint32_t(const WinSCardBinding&)> call;
};

SCARDCONTEXT g_context = 0;
SCARDHANDLE g_card = 0;
DWORD g_protocol = 0, g_length = 0, g_recvLength = 0;
BYTE g_send[5] = {0x00, 0xA4, 0x04, 0x00, 0x00}, g_recv[8];
SCARD_IO_REQUEST g_sendPci = {SCARD_PROTOCOL_T1, sizeof(SCARD_IO_REQUEST)}, g_recvPci;
const char* g_reader = "Reader";
// Receives the address of the list the fake allocates, which the SCardFreeMemory entry later hands
// back.
char* g_list = nullptr;

// The order matters: listing readers must come before freeing the list, and a test below picks
// entries 0 and 5 by index.
const WrapperCall kWrappers[] = {
    {"SCardEstablishContext",
     [](const WinSCardBinding& b) {
       return b.EstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &g_context);
     }},
    {"SCardReleaseContext", [](const WinSCardBinding& b) { return b.ReleaseContext(0x1234); }},
    {"SCardListReaders",
     [](const WinSCardBinding& b) {
       // Set again for each call, because the fake replaces it with the list length, 31. Left at
       // 31, the next call would be taken as a 31-byte caller's buffer, and the text would be
       // copied over the pointer g_list.
       g_length = SCARD_AUTOALLOCATE;
       return b.ListReaders(0x1234, nullptr, reinterpret_cast<LPSTR>(&g_list), &g_length);
     }},
    {"SCardConnect",
     [](const WinSCardBinding& b) {
       return b.Connect(0x1234, g_reader, SCARD_SHARE_SHARED, kPreferredProtocols, &g_card,
                        &g_protocol);
     }},
    {"SCardDisconnect",
     [](const WinSCardBinding& b) { return b.Disconnect(0x5678, SCARD_LEAVE_CARD); }},
    {"SCardTransmit",
     [](const WinSCardBinding& b) {
       // In and out: the fake lowers it to 2, so the full room of 8 is restored before each
       // command.
       g_recvLength = sizeof g_recv;
       return b.Transmit(0x5678, &g_sendPci, g_send, sizeof g_send, &g_recvPci, g_recv,
                         &g_recvLength);
     }},
    {"SCardFreeMemory", [](const WinSCardBinding& b) { return b.FreeMemory(0x1234, g_list); }},
};

// For a binding whose table is empty, whether it was never loaded or a failed load cleared it. The
// code must come from the binding itself, as there is no library to answer.
void ExpectEveryWrapperRefuses(const WinSCardBinding& binding) {
  for (const auto& w : kWrappers) {
    g_context = 77;
    EXPECT_EQ(w.call(binding), kScardInternalError) << w.function;
  }
  EXPECT_EQ(g_context, 77u) << "a refused wrapper wrote an out argument";
}

TEST(WinSCardBinding, WrappersBeforeAnyLoadRefuseAndTouchNoLibrary) {
  WinSCardBinding binding;
  EXPECT_FALSE(binding.IsLoaded());
  ExpectEveryWrapperRefuses(binding);
  EXPECT_FALSE(Fake(KOLVANE_FAKE_PCSC_A).Loaded());
  EXPECT_FALSE(Fake(KOLVANE_FAKE_PCSC_B).Loaded());
}

TEST(WinSCardBinding, EveryWrapperReachesItsEntryWithItsArgumentsUnchanged) {
  WinSCardBinding binding;
  ASSERT_TRUE(binding.Load(KOLVANE_FAKE_PCSC_A));
  Fake fake(KOLVANE_FAKE_PCSC_A);
  ASSERT_TRUE(fake.Loaded());
  for (const auto& w : kWrappers) {
    // A rise of exactly one shows that the wrapper made a single library call, and the recorded
    // name shows that it was bound to the right entry.
    int before = fake.CallCount();
    EXPECT_EQ(w.call(binding), 0u) << w.function;
    EXPECT_EQ(fake.CallCount(), before + 1) << w.function;
    EXPECT_STREQ(fake.LastCall().function, w.function);
  }
  // Spot checks of the recorded arguments and of what the fake wrote back.
  EXPECT_EQ(g_context, KOLVANE_FAKE_CONTEXT(kMarkerA));
  EXPECT_EQ(g_card, KOLVANE_FAKE_CARD(kMarkerA));
  EXPECT_EQ(g_protocol, DWORD{SCARD_PROTOCOL_T1});
  EXPECT_EQ(g_recvLength, 2u);
  EXPECT_EQ(g_recv[0], 0x90);
  // Two names of 14 characters with a NUL each, and the NUL that ends the list: 15 + 15 + 1 = 31.
  EXPECT_EQ(g_length, sizeof("Fake Reader 00\0Fake Reader 01\0"));

  // The fake keeps one record, and the loop ended with SCardFreeMemory, so the call to inspect is
  // made again. Exclusive mode differs from the table's shared mode, which shows that the mode is
  // passed on rather than fixed.
  EXPECT_EQ(binding.Connect(0x1234, g_reader, SCARD_SHARE_EXCLUSIVE, kPreferredProtocols, &g_card,
                            &g_protocol),
            0u);
  const auto& connect = fake.LastCall();
  EXPECT_EQ(connect.args[0], 0x1234u);
  EXPECT_EQ(connect.args[1], reinterpret_cast<uintptr_t>(g_reader));
  EXPECT_EQ(connect.args[2], uintptr_t{SCARD_SHARE_EXCLUSIVE});
  EXPECT_EQ(connect.args[3], uintptr_t{SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1});
  EXPECT_EQ(connect.args[4], reinterpret_cast<uintptr_t>(&g_card));
  EXPECT_EQ(connect.args[5], reinterpret_cast<uintptr_t>(&g_protocol));

  // Entry 5 is SCardTransmit, and entry 0 below is SCardEstablishContext; both indexes must follow
  // a change in the table.
  kWrappers[5].call(binding);
  const auto& transmit = fake.LastCall();
  EXPECT_EQ(transmit.args[0], 0x5678u);
  EXPECT_EQ(transmit.args[1], reinterpret_cast<uintptr_t>(&g_sendPci));
  EXPECT_EQ(transmit.args[2], reinterpret_cast<uintptr_t>(g_send));
  EXPECT_EQ(transmit.args[3], sizeof g_send);
  EXPECT_EQ(transmit.args[4], reinterpret_cast<uintptr_t>(&g_recvPci));
  EXPECT_EQ(transmit.args[5], reinterpret_cast<uintptr_t>(g_recv));
  EXPECT_EQ(transmit.args[6], reinterpret_cast<uintptr_t>(&g_recvLength));

  kWrappers[0].call(binding);
  const auto& establish = fake.LastCall();
  EXPECT_EQ(establish.args[0], uintptr_t{SCARD_SCOPE_SYSTEM});
  EXPECT_EQ(establish.args[1], 0u);
  EXPECT_EQ(establish.args[2], 0u);
  EXPECT_EQ(establish.args[3], reinterpret_cast<uintptr_t>(&g_context));

  binding.Disconnect(0x5678, SCARD_LEAVE_CARD);
  EXPECT_EQ(fake.LastCall().args[1], uintptr_t{SCARD_LEAVE_CARD});
}

// LONG can be 64 bits wide, so the same error may arrive with its upper half zero or all ones. The
// wrappers keep the low 32 bits: 0xFFFFFFFF80100069 and 0x80100069 both come out as 0x80100069.
TEST(WinSCardBinding, ReturnCodesPassThroughAsTheir32BitValue) {
  struct Case {
    LONG returned;
    uint32_t expected;
  } cases[] = {
      {SCARD_S_SUCCESS, 0},
      {SCARD_E_NO_SMARTCARD, 0x8010000C},                      // as pcsc-lite returns it
      {static_cast<LONG>(0xFFFFFFFF80100069ull), 0x80100069},  // sign-extended form
      {static_cast<LONG>(0x0000000080100069ull), 0x80100069},
      {SCARD_W_REMOVED_CARD, 0x80100069},
      {static_cast<LONG>(0xFFFFFFFF80100017ull), 0x80100017},
  };
  WinSCardBinding binding;
  ASSERT_TRUE(binding.Load(KOLVANE_FAKE_PCSC_A));
  Fake fake(KOLVANE_FAKE_PCSC_A);
  for (const auto& c : cases) {
    fake.SetResult(c.returned);
    // The first case allocates a list and frees it. In the later cases listing fails, so g_list
    // keeps the old address, which the fake ignores because it no longer matches its own
    // allocation.
    for (const auto& w : kWrappers) {
      uint32_t rv = w.call(binding);
      EXPECT_EQ(rv, c.expected) << w.function << " " << std::hex << c.returned;
      EXPECT_EQ(rv == 0x80100069, c.expected == 0x80100069) << "compares as a 32-bit code";
    }
  }
  fake.SetResult(SCARD_S_SUCCESS);
}

// A false result from Load does not mean that nothing is loaded: with one entry missing the
// library stays, and the wrappers in the table still reach it.
TEST(WinSCardBinding, MissingReconnectFailsTheLoadButKeepsFoundEntries) {
  WinSCardBinding binding;
  // Cleared first, so that the code read afterwards can only come from this load.
  platform::SetLastError(0);
  EXPECT_FALSE(binding.Load(KOLVANE_FAKE_PCSC_NO_RECONNECT));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorProcNotFound);
  EXPECT_TRUE(binding.IsLoaded());
  Fake fake(KOLVANE_FAKE_PCSC_NO_RECONNECT);
  ASSERT_TRUE(fake.Loaded());
  EXPECT_EQ(fake.Marker(), kMarkerNoReconnect);
  for (const auto& w : kWrappers) {
    EXPECT_EQ(w.call(binding), 0u) << w.function;
    EXPECT_STREQ(fake.LastCall().function, w.function);
  }
  EXPECT_EQ(g_context, KOLVANE_FAKE_CONTEXT(kMarkerNoReconnect));
}

TEST(WinSCardBinding, UnloadableLibrariesFailWithModNotFoundAndLeaveAnEmptyTable) {
  std::string here = std::filesystem::path(KOLVANE_FAKE_PCSC_A).parent_path().string();
  const std::string paths[] = {
      here + "/libkolvane_no_such_pcsc.so",
      KOLVANE_FAKE_PCSC_A_NAME,       // a bare name would be searched for: refused
      "./" KOLVANE_FAKE_PCSC_A_NAME,  // relative: refused
      "",
  };
  // The working directory stays changed for the rest of the process.
  ASSERT_EQ(chdir(here.c_str()), 0);  // so a relative path would find the file if it were tried
  for (const auto& path : paths) {
    SCOPED_TRACE(path);
    WinSCardBinding binding;
    // Starting from a loaded library makes the failure do more: it must release that library and
    // clear its entries, not leave the old ones callable.
    ASSERT_TRUE(binding.Load(KOLVANE_FAKE_PCSC_B));
    platform::SetLastError(0);
    EXPECT_FALSE(binding.Load(path));
    EXPECT_EQ(platform::GetLastError(), platform::kErrorModNotFound);
    EXPECT_FALSE(binding.IsLoaded());
    ExpectEveryWrapperRefuses(binding);
    EXPECT_FALSE(Fake(KOLVANE_FAKE_PCSC_A).Loaded());
    EXPECT_FALSE(Fake(KOLVANE_FAKE_PCSC_B).Loaded()) << "the earlier library was not released";
  }
}

// Points the fakes at a log file through the environment. A copy appends "unloaded" and its marker
// when it leaves the process, so the tests can see when a release happened and how often.
class UnloadLog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's log.
    m_path = (std::filesystem::temp_directory_path() /
              ("kolvane-unload-" + std::to_string(getpid()) + ".log"))
                 .string();
    std::filesystem::remove(m_path);
    setenv("KOLVANE_FAKE_PCSC_LOG", m_path.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("KOLVANE_FAKE_PCSC_LOG");
    std::filesystem::remove(m_path);
  }
  // A file that does not exist reads as an empty string, so an empty result means that no copy has
  // been unloaded yet.
  std::string Read() const {
    std::ifstream in(m_path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string m_path;
};

TEST_F(UnloadLog, SecondLoadReleasesTheFirstLibrary) {
  WinSCardBinding binding;
  ASSERT_TRUE(binding.Load(KOLVANE_FAKE_PCSC_A));
  EXPECT_EQ(Read(), "");
  ASSERT_TRUE(binding.Load(KOLVANE_FAKE_PCSC_B));
  EXPECT_EQ(Read(), "unloaded " + std::to_string(kMarkerA) + "\n");
  EXPECT_FALSE(Fake(KOLVANE_FAKE_PCSC_A).Loaded());

  Fake b(KOLVANE_FAKE_PCSC_B);
  ASSERT_TRUE(b.Loaded());
  for (const auto& w : kWrappers) {
    int before = b.CallCount();
    EXPECT_EQ(w.call(binding), 0u) << w.function;
    EXPECT_EQ(b.CallCount(), before + 1) << w.function << " did not reach the second library";
  }
  EXPECT_EQ(g_context, KOLVANE_FAKE_CONTEXT(kMarkerB));
  EXPECT_EQ(g_card, KOLVANE_FAKE_CARD(kMarkerB));
}

TEST_F(UnloadLog, DestructorReleasesTheLibrary) {
  {
    // The inner scope ends the binding's life before the log is read.
    WinSCardBinding binding;
    ASSERT_TRUE(binding.Load(KOLVANE_FAKE_PCSC_B));
  }
  EXPECT_EQ(Read(), "unloaded " + std::to_string(kMarkerB) + "\n");
  EXPECT_FALSE(Fake(KOLVANE_FAKE_PCSC_B).Loaded());
}

// Every operation loads the binding: loading the same library again keeps it, with the state of
// the contexts made from it.
TEST_F(UnloadLog, ReloadingTheSameLibraryKeepsItLoaded) {
  WinSCardBinding binding;
  ASSERT_TRUE(binding.Load(KOLVANE_FAKE_PCSC_A));
  const auto first = binding.Library();
  {
    Fake a(KOLVANE_FAKE_PCSC_A);
    // The forced error marks the loaded copy: a fresh one starts with SCARD_S_SUCCESS, so seeing
    // the error after the second load shows that the copy was kept.
    a.SetResult(SCARD_E_NO_SERVICE);
  }
  ASSERT_TRUE(binding.Load(KOLVANE_FAKE_PCSC_A));
  EXPECT_EQ(Read(), "");
  EXPECT_EQ(binding.Library(), first);
  EXPECT_EQ(binding.EstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &g_context),
            uint32_t{SCARD_E_NO_SERVICE})
      << "the library was loaded afresh";
  Fake(KOLVANE_FAKE_PCSC_A).SetResult(SCARD_S_SUCCESS);
}

// A context or a connection holds the library it came from: loading another one does not unload
// it under them, and they are closed through it.
TEST_F(UnloadLog, ALibraryStaysLoadedWhileAContextOrConnectionFromItIsOpen) {
  for (bool connection : {false, true}) {
    SCOPED_TRACE(connection ? "connection" : "context");
    // The first pass leaves a line for the first library and, once its binding is destroyed, one
    // for the second; the next pass must start without them.
    std::filesystem::remove(m_path);
    WinSCardBinding binding;
    ASSERT_TRUE(binding.Load(KOLVANE_FAKE_PCSC_A));
    PcscContext context;
    ASSERT_EQ(context.Establish(binding.Library()), 0u);
    EXPECT_EQ(context.Handle(), KOLVANE_FAKE_CONTEXT(kMarkerA));
    CardHandle card;
    DWORD protocol = 0;
    if (connection) {
      ASSERT_EQ(card.Connect(context, "Fake Reader 00", SCARD_SHARE_EXCLUSIVE, protocol), 0u);
      context.Close();  // the connection alone keeps the library
    }
    ASSERT_TRUE(binding.Load(KOLVANE_FAKE_PCSC_B));
    EXPECT_EQ(Read(), "");
    {
      Fake a(KOLVANE_FAKE_PCSC_A);
      ASSERT_TRUE(a.Loaded());
      const int before = a.CallCount();
      // One of these two closes has nothing to do: in the context pass no card was connected, and
      // in the connection pass the context is already closed. Hence a single further call.
      card.Close();
      context.Close();
      EXPECT_EQ(a.CallCount(), before + 1);
      EXPECT_STREQ(a.LastCall().function, connection ? "SCardDisconnect" : "SCardReleaseContext");
      EXPECT_EQ(a.LastCall().args[0], connection ? uintptr_t{KOLVANE_FAKE_CARD(kMarkerA)}
                                                 : uintptr_t{KOLVANE_FAKE_CONTEXT(kMarkerA)});
    }
    // Nothing holds the first library any more.
    EXPECT_FALSE(Fake(KOLVANE_FAKE_PCSC_A).Loaded());
    EXPECT_EQ(Read(), "unloaded " + std::to_string(kMarkerA) + "\n");
  }
}

// An operation's session lets each of its handles go exactly once, the connection before the
// context, whether it goes, is moved from or is replaced; a failed open holds nothing.
TEST(CardSession, LetsEachHandleGoOnceConnectionFirst) {
  WinSCardBinding binding;
  ASSERT_TRUE(binding.Load(KOLVANE_FAKE_PCSC_A));
  Fake fake(KOLVANE_FAKE_PCSC_A);
  // ASSERT leaves the function it stands in, here the lambda, so a failed open is reported but
  // does not end the test.
  auto open = [&](CardSession& session) {
    ASSERT_EQ(session.context.Establish(binding.Library()), 0u);
    ASSERT_EQ(session.Connect("Fake Reader 00", SCARD_SHARE_EXCLUSIVE), 0u);
    EXPECT_EQ(session.protocol, DWORD{SCARD_PROTOCOL_T1});
  };
  // Two calls with the release last mean that the disconnect came first.
  auto expectClosedOnce = [&](int before) {
    EXPECT_EQ(fake.CallCount(), before + 2);
    EXPECT_STREQ(fake.LastCall().function, "SCardReleaseContext");
  };
  {
    CardSession session;
    open(session);
    CardSession moved(std::move(session));
    EXPECT_FALSE(session.card.IsOpen());
    EXPECT_FALSE(session.context.IsOpen());
    int before = fake.CallCount();
    session = CardSession();
    EXPECT_EQ(fake.CallCount(), before) << "a moved-from session holds nothing";
    // Replacing an open session closes it first.
    CardSession next;
    open(next);
    before = fake.CallCount();
    // The fake gives the same handle values to both sessions, so the call count is what shows that
    // the replaced one was closed.
    moved = std::move(next);
    expectClosedOnce(before);
    EXPECT_TRUE(moved.card.IsOpen());
    before = fake.CallCount();
    moved.Close();
    expectClosedOnce(before);
    moved.Close();
    EXPECT_EQ(fake.CallCount(), before + 2);
  }
  int opened = 0;
  {
    CardSession session;
    open(session);
    opened = fake.CallCount();
  }
  expectClosedOnce(opened);
  {
    CardSession refused;
    ASSERT_EQ(refused.context.Establish(binding.Library()), 0u);
    // Forced around the connect alone, so the session is left with an open context and no card.
    // Replacing it then costs one call, the release, and no disconnect.
    fake.SetResult(SCARD_E_NO_SMARTCARD);
    EXPECT_EQ(refused.Connect("Fake Reader 00", SCARD_SHARE_EXCLUSIVE),
              uint32_t{SCARD_E_NO_SMARTCARD});
    fake.SetResult(SCARD_S_SUCCESS);
    EXPECT_FALSE(refused.card.IsOpen());
    const int afterConnect = fake.CallCount();
    refused = CardSession();
    EXPECT_EQ(fake.CallCount(), afterConnect + 1);
    EXPECT_STREQ(fake.LastCall().function, "SCardReleaseContext");
  }
}

TEST(WinSCardBinding, ProcessBindingIsOneObject) {
  EXPECT_EQ(&WinSCardBinding::Process(), &WinSCardBinding::Process());
}

}  // namespace
}  // namespace kolvane::card
