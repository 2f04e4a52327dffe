#pragma once
#include <winscard.h>

#include <string>

#include "kolvane-card/hex.h"

namespace kolvane::test {

// A direct pcsc-lite connection to a reader, for tests that talk to the card themselves.
class CardConnection {
 public:
  // Connects with T=0 or T=1, shared unless told; Result() tells whether it worked.
  explicit CardConnection(const std::string& readerName, DWORD shareMode = SCARD_SHARE_SHARED);
  ~CardConnection();
  CardConnection(const CardConnection&) = delete;
  CardConnection& operator=(const CardConnection&) = delete;

  LONG Result() const { return m_result; }
  DWORD Protocol() const { return m_protocol; }
  // Sends one APDU; the response (data and status word) is cut to what arrived. The receive
  // buffer holds `capacity` bytes.
  LONG Transmit(const tools::Bytes& command, tools::Bytes& response, size_t capacity = 258);

 private:
  SCARDCONTEXT m_context = 0;
  SCARDHANDLE m_card = 0;
  DWORD m_protocol = 0;
  LONG m_result;
};

}  // namespace kolvane::test
