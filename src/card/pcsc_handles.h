#pragma once
#include <chrono>
#include <memory>
#include <string>

#include "card/winscard_binding.h"

namespace kolvane::card {

// How long closing a context or a connection may keep its caller. The PC/SC library serves one
// call of a context at a time, so a card command that never ended also holds the close of its
// connection and context; such a close then finishes on its own once the command does.
inline constexpr std::chrono::milliseconds kCloseBound{2000};

// A PC/SC resource manager context, released when this goes. It holds the library it came from.
class PcscContext {
 public:
  PcscContext() = default;
  ~PcscContext() { Close(); }
  PcscContext(const PcscContext&) = delete;
  PcscContext& operator=(const PcscContext&) = delete;

  // Establishes a context of scope SCARD_SCOPE_SYSTEM through `library`, releasing the one held
  // before; the PC/SC code (nothing is held on failure).
  uint32_t Establish(std::shared_ptr<const PcscLibrary> library);
  // Releases the context, if one is open.
  void Close();

  bool IsOpen() const { return m_library != nullptr; }
  // 0 while none is open.
  const SCARDCONTEXT& Handle() const { return m_handle; }
  // Null while none is open.
  const std::shared_ptr<const PcscLibrary>& Library() const { return m_library; }

 private:
  std::shared_ptr<const PcscLibrary> m_library;
  SCARDCONTEXT m_handle = 0;
};

// A connection to the card, disconnected (SCARD_LEAVE_CARD) when this goes. It holds the
// library it came from.
class CardHandle {
 public:
  CardHandle() = default;
  // Takes over a connection made through `library`.
  CardHandle(std::shared_ptr<const PcscLibrary> library, SCARDHANDLE handle)
      : m_library(std::move(library)), m_handle(handle) {}
  ~CardHandle() { Close(); }
  CardHandle(const CardHandle&) = delete;
  CardHandle& operator=(const CardHandle&) = delete;
  CardHandle(CardHandle&& other) noexcept;
  CardHandle& operator=(CardHandle&& other) noexcept;

  // Connects to `reader` on `context` with T=0 or T=1, closing the connection held before; the
  // PC/SC code (nothing is held on failure).
  uint32_t Connect(const PcscContext& context, const std::string& reader, DWORD shareMode,
                   DWORD& activeProtocol);
  // Disconnects, if connected.
  void Close();

  bool IsOpen() const { return m_library != nullptr; }
  // 0 while not connected.
  const SCARDHANDLE& Handle() const { return m_handle; }
  // Null while not connected.
  const std::shared_ptr<const PcscLibrary>& Library() const { return m_library; }

 private:
  std::shared_ptr<const PcscLibrary> m_library;
  SCARDHANDLE m_handle = 0;
};

}  // namespace kolvane::card
