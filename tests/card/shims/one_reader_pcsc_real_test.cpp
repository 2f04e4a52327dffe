// The one-reader library over the real pcsc-lite and a private pcscd with two vpcd readers,
// reached the way the component reaches it: through the PC/SC binding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card/winscard_binding.h"
#include "support/pcsc_test_bed.h"

namespace kolvane::card {
namespace {

// Splits at each NUL and stops at an empty name or at the given length. For "A\0B\0\0" with length
// 5, i goes 0, 2, 4 and the result is A and B.
std::vector<std::string> SplitList(const char* list, DWORD length) {
  std::vector<std::string> names;
  for (DWORD i = 0; i < length && list[i] != '\0';) {
    std::string name(list + i);
    i += static_cast<DWORD>(name.size()) + 1;
    names.push_back(std::move(name));
  }
  return names;
}

class OneReaderOverPcscd : public test::PcscTestBed {
 protected:
  void SetUp() override {
    test::PcscTestBed::SetUp();
    // The test bed is set up first, and TearDown goes the other way round: the context is released
    // before the test bed is taken down.
    ASSERT_TRUE(m_binding.Load(KOLVANE_ONE_READER_PCSC));
    ASSERT_EQ(m_binding.EstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &m_context), 0u);
  }
  void TearDown() override {
    // TearDown also runs when an assertion in SetUp failed; the context is then still 0 and there
    // is nothing to release.
    if (m_context) m_binding.ReleaseContext(m_context);
    test::PcscTestBed::TearDown();
  }
  WinSCardBinding m_binding;
  SCARDCONTEXT m_context = 0;
};

TEST_F(OneReaderOverPcscd, ListsOnlyTheFirstOfTwoReaders) {
  ASSERT_EQ(Pcscd().Readers().size(), 2u) << "the test bed should offer two readers";
  char* list = nullptr;
  DWORD length = SCARD_AUTOALLOCATE;
  ASSERT_EQ(m_binding.ListReaders(m_context, nullptr, reinterpret_cast<LPSTR>(&list), &length), 0u);
  ASSERT_NE(list, nullptr);
  // Checked before the two closing NULs are read, since length - 2 would wrap around for a shorter
  // list.
  ASSERT_GE(length, 2u);
  EXPECT_EQ(list[length - 1], '\0');
  EXPECT_EQ(list[length - 2], '\0');
  EXPECT_EQ(SplitList(list, length), std::vector<std::string>{ReaderName(0)});
  EXPECT_EQ(m_binding.FreeMemory(m_context, list), 0u);
}

TEST_F(OneReaderOverPcscd, ConnectsAndTransmitsThroughTheRealLibrary) {
  // A shared connect needs a card in the reader, so it is inserted first.
  PutCard(0);
  SCARDHANDLE card = 0;
  DWORD protocol = 0;
  ASSERT_EQ(m_binding.Connect(m_context, ReaderName(0).c_str(), SCARD_SHARE_SHARED,
                              kPreferredProtocols, &card, &protocol),
            0u);
  EXPECT_NE(protocol & kPreferredProtocols, 0u);
  // A SELECT of the master file; whatever the card answers, a status word must come back.
  const BYTE select[] = {0x00, 0xA4, 0x00, 0x00, 0x02, 0x3F, 0x00};
  BYTE response[258];
  DWORD responseLength = sizeof response;
  // The send header must name the protocol that Connect negotiated, which is known only at run
  // time.
  SCARD_IO_REQUEST pci = {protocol, sizeof(SCARD_IO_REQUEST)};
  EXPECT_EQ(
      m_binding.Transmit(card, &pci, select, sizeof select, nullptr, response, &responseLength),
      0u);
  // The status word alone takes two bytes, so a shorter response cannot hold one.
  EXPECT_GE(responseLength, 2u);
  EXPECT_EQ(m_binding.Disconnect(card, SCARD_LEAVE_CARD), 0u);
}

TEST_F(OneReaderOverPcscd, PcscErrorsPassThroughUnchanged) {
  SCARDHANDLE card = 0;
  DWORD protocol = 0;
  EXPECT_EQ(m_binding.Connect(m_context, "No Such Reader 00 00", SCARD_SHARE_SHARED,
                              kPreferredProtocols, &card, &protocol),
            0x80100009u);  // SCARD_E_UNKNOWN_READER
  // No Connect in this test returned this handle; the expected code is SCARD_E_INVALID_HANDLE.
  EXPECT_EQ(m_binding.Disconnect(0x7FFF1234, SCARD_LEAVE_CARD), 0x80100003u);
}

}  // namespace
}  // namespace kolvane::card
