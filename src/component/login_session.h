#pragma once
#include <optional>
#include <string>

#include "card/pcsc_handles.h"
#include "security/session_crypto.h"

namespace kolvane {

// What a Login leaves open on the object for the Transact after it. Its handles close when it
// goes: at the end of that Transact, at the next context of this object, or at the object's
// release.
struct LoginSession {
  card::CardSession session;  // `m_hContext`, `m_hCard`, `m_dwActiveProtocol`
  std::string readerName;     // `m_strReaderName`
  std::string record;         // `m_strLoginRecord`: the identity of the logged-in card
  // The session key the Login checked, which the Transact's results are encrypted under. A later
  // check on the object that reached the unwrap and failed leaves none.
  std::optional<security::SessionKeyBytes> key;
};

// The property strings an operation leaves on the object.
struct TransactionProperties {
  std::string pCode;
  std::string issuerBank;
  std::string comment;
  std::string outAxno;
  std::string trancNo;
  std::string tac;
  std::string tacMac;
};

}  // namespace kolvane
