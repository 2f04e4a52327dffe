/*
 * Holds one PC/SC context and one card handle for a test and passes raw APDUs through them. A zero
 * handle marks a step that failed, so the destructor releases just what was obtained.
 */
#include "support/card_connection.h"

namespace kolvane::test {

CardConnection::CardConnection(const std::string& readerName, DWORD shareMode) {
  m_result = SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &m_context);
  if (m_result != SCARD_S_SUCCESS) {
    m_context = 0;
    return;
  }
  m_result = SCardConnect(m_context, readerName.c_str(), shareMode,
                          SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &m_card, &m_protocol);
  if (m_result != SCARD_S_SUCCESS) m_card = 0;
}

CardConnection::~CardConnection() {
  // The card goes before its context and is not reset.
  if (m_card != 0) SCardDisconnect(m_card, SCARD_LEAVE_CARD);
  if (m_context != 0) SCardReleaseContext(m_context);
}

LONG CardConnection::Transmit(const tools::Bytes& command, tools::Bytes& response,
                              size_t capacity) {
  const SCARD_IO_REQUEST* pci = m_protocol == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
  response.assign(capacity, 0);
  // Goes in as the room available and comes back as the bytes received.
  DWORD length = static_cast<DWORD>(capacity);
  LONG rv = SCardTransmit(m_card, pci, command.data(), static_cast<DWORD>(command.size()), nullptr,
                          response.data(), &length);
  response.resize(rv == SCARD_S_SUCCESS ? std::min<size_t>(length, capacity) : 0);
  return rv;
}

}  // namespace kolvane::test
