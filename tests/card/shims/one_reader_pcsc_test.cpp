// The one-reader library, with the scripted fake standing in for the system's library.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "fake_pcsc.h"

namespace {

// Uses EXPECT because gtest's ASSERT macros need a function returning void. A missing symbol is
// recorded as a failure and null is returned.
template <typename Fn>
Fn Entry(void* handle, const char* name) {
  auto fn = reinterpret_cast<Fn>(dlsym(handle, name));
  EXPECT_NE(fn, nullptr) << name;
  return fn;
}

class OneReader : public ::testing::Test {
 protected:
  // Must be set before the first forwarded call, because the shim reads the variable only once per
  // load.
  static void SetUpTestSuite() { setenv("KOLVANE_ONE_READER_TARGET", KOLVANE_FAKE_PCSC_A, 1); }

  // The order matters: the shim is opened, a forwarded call makes it load the fake, and only then
  // can the fake be looked up. The script functions thus act on the very copy the shim forwards
  // to.
  void SetUp() override {
    m_shim = dlopen(KOLVANE_ONE_READER_PCSC, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(m_shim, nullptr) << dlerror();
    m_listReaders = Entry<decltype(&SCardListReaders)>(m_shim, "SCardListReaders");
    m_freeMemory = Entry<decltype(&SCardFreeMemory)>(m_shim, "SCardFreeMemory");
    m_connect = Entry<decltype(&SCardConnect)>(m_shim, "SCardConnect");
    // Any forwarded call makes the shim load the fake.
    SCARDCONTEXT context = 0;
    Entry<decltype(&SCardEstablishContext)>(m_shim, "SCardEstablishContext")(
        SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context);
    // RTLD_NOLOAD succeeds only if the fake is already in the process, which proves that the shim
    // followed the environment variable.
    m_fake = dlopen(KOLVANE_FAKE_PCSC_A, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(m_fake, nullptr) << "the shim did not load the fake";
    m_setReaders = Entry<KolvaneFakeSetReadersFn>(m_fake, "KolvaneFakeSetReaders");
    m_setResult = Entry<KolvaneFakeSetResultFn>(m_fake, "KolvaneFakeSetResult");
    m_lastCall = Entry<KolvaneFakeLastCallFn>(m_fake, "KolvaneFakeLastCall");
    // Clears an error result that an earlier test may have left, should the fake have stayed
    // loaded.
    m_setResult(SCARD_S_SUCCESS);
  }
  void TearDown() override {
    // Gives up the test's own reference to the fake; the shim drops its own when closing it runs
    // its destructor.
    if (m_fake) dlclose(m_fake);
    if (m_shim) dlclose(m_shim);
  }
  void SetReaders(const std::string& list) {
    // Passes pointer and size, because the list contains NULs that would cut short a plain C
    // string.
    m_setReaders(list.data(), static_cast<DWORD>(list.size()));
  }

  void* m_shim = nullptr;
  void* m_fake = nullptr;
  decltype(&SCardListReaders) m_listReaders = nullptr;
  decltype(&SCardFreeMemory) m_freeMemory = nullptr;
  decltype(&SCardConnect) m_connect = nullptr;
  KolvaneFakeSetReadersFn m_setReaders = nullptr;
  KolvaneFakeSetResultFn m_setResult = nullptr;
  KolvaneFakeLastCallFn m_lastCall = nullptr;
};

TEST_F(OneReader, AutoAllocatedListHoldsOnlyTheFirstReader) {
  // The lengths are spelled out because the literals contain NULs. "Virtual PCD 00 00" has 17
  // characters, so two such names take 18 + 18 + 1 = 37 bytes and the first alone takes 17 + 2 =
  // 19.
  struct Case {
    std::string all;
    std::string first;
  } cases[] = {
      {std::string("Virtual PCD 00 00\0Virtual PCD 00 01\0\0", 37),
       std::string("Virtual PCD 00 00\0\0", 19)},
      {std::string("Only\0\0", 6), std::string("Only\0\0", 6)},
      {std::string("\0", 1), std::string("\0", 1)},
      {std::string("Unterminated", 12), std::string("Unterminated\0\0", 14)},
  };
  for (const auto& c : cases) {
    SetReaders(c.all);
    char* list = nullptr;
    DWORD length = SCARD_AUTOALLOCATE;
    ASSERT_EQ(m_listReaders(1, nullptr, reinterpret_cast<LPSTR>(&list), &length), SCARD_S_SUCCESS);
    ASSERT_NE(list, nullptr);
    // Building the string from the reported length makes the closing NULs part of the comparison.
    EXPECT_EQ(std::string(list, length), c.first);
    EXPECT_EQ(m_freeMemory(1, list), SCARD_S_SUCCESS);
  }
}

TEST_F(OneReader, CallerBufferFollowsThePcscLengthRules) {
  SetReaders(std::string("A\0B\0\0", 5));
  DWORD length = 0;
  // A null buffer asks only for the length, so the 0 passed in does not matter. The name A needs 1
  // + 2 = 3 bytes.
  EXPECT_EQ(m_listReaders(1, nullptr, nullptr, &length), SCARD_S_SUCCESS);
  EXPECT_EQ(length, 3u);

  // One byte short of the 3 needed, and filled with a marker so that a write would show.
  char small[2] = {'x', 'x'};
  length = sizeof small;
  EXPECT_EQ(m_listReaders(1, nullptr, small, &length), SCARD_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(small[0], 'x') << "a refused buffer is left alone";

  char exact[3];
  length = sizeof exact;
  EXPECT_EQ(m_listReaders(1, nullptr, exact, &length), SCARD_S_SUCCESS);
  EXPECT_EQ(std::string(exact, length), std::string("A\0\0", 3));

  // The shim refuses a null length pointer itself, before asking the library behind it.
  EXPECT_EQ(m_listReaders(1, nullptr, exact, nullptr), SCARD_E_INVALID_PARAMETER);
}

TEST_F(OneReader, ListErrorsAndOtherCallsPassThrough) {
  m_setResult(SCARD_E_NO_READERS_AVAILABLE);
  char* list = nullptr;
  DWORD length = SCARD_AUTOALLOCATE;
  EXPECT_EQ(m_listReaders(1, nullptr, reinterpret_cast<LPSTR>(&list), &length),
            SCARD_E_NO_READERS_AVAILABLE);
  // The shim returns the library's error before it stores a list, so the pointer keeps its initial
  // null.
  EXPECT_EQ(list, nullptr);

  m_setResult(SCARD_S_SUCCESS);
  SCARDHANDLE card = 0;
  DWORD protocol = 0;
  // Kept in a variable so that its address can be compared below.
  const char* reader = "Virtual PCD 00 00";
  EXPECT_EQ(m_connect(7, reader, SCARD_SHARE_EXCLUSIVE, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1,
                      &card, &protocol),
            SCARD_S_SUCCESS);
  const KolvaneFakeCall* call = m_lastCall();
  EXPECT_STREQ(call->function, "SCardConnect");
  EXPECT_EQ(call->args[0], 7u);
  // Compares addresses, not text: the shim has to hand on the caller's own pointer.
  EXPECT_EQ(call->args[1], reinterpret_cast<uintptr_t>(reader));
  EXPECT_EQ(call->args[2], uintptr_t{SCARD_SHARE_EXCLUSIVE});
  EXPECT_EQ(call->args[3], uintptr_t{SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1});
  // The handle and protocol come from the fake, which shows that the output pointers were
  // forwarded too.
  EXPECT_EQ(card, KOLVANE_FAKE_CARD(10));
  EXPECT_EQ(protocol, DWORD{SCARD_PROTOCOL_T1});
}

}  // namespace
