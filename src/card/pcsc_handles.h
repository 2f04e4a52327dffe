#pragma once
#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "card/bounded_call.h"
#include "card/winscard_binding.h"

namespace kolvane::card {

// How long closing a context or a connection may keep its caller. The PC/SC library serves one
// call of a context at a time, so a card command that never ended also holds the close of its
// connection and context; such a close then finishes on its own once the command does.
inline constexpr std::chrono::milliseconds kCloseBound{2000};

// Runs `close` within kCloseBound; one that cannot even be handed to a thread runs here.
template <typename Close>
void CloseBounded(Close close) noexcept {
  try {
    RunBounded(close, kCloseBound);
  } catch (...) {
    close();
  }
}

// A handle the PC/SC library gave out, held with the library it came from and let go through it
// (within kCloseBound) when this goes. Moving hands both over and leaves nothing behind.
// `Release` names the handle's type and how it is let go.
template <typename Release>
class PcscHandle {
 public:
  using NativeHandle = typename Release::Handle;

  PcscHandle() = default;
  // Takes over `handle`, which came from `library`.
  PcscHandle(std::shared_ptr<const PcscLibrary> library, NativeHandle handle)
      : m_library(std::move(library)), m_handle(handle) {}
  ~PcscHandle() { Close(); }
  PcscHandle(const PcscHandle&) = delete;
  PcscHandle& operator=(const PcscHandle&) = delete;
  PcscHandle(PcscHandle&& other) noexcept
      : m_library(std::exchange(other.m_library, nullptr)),
        m_handle(std::exchange(other.m_handle, 0)) {}
  PcscHandle& operator=(PcscHandle&& other) noexcept {
    if (this != &other) {
      Close();
      m_library = std::exchange(other.m_library, nullptr);
      m_handle = std::exchange(other.m_handle, 0);
    }
    return *this;
  }

  // Lets the handle go, if one is held.
  void Close() {
    if (!m_library) return;
    CloseBounded([library = std::exchange(m_library, nullptr), handle = m_handle] {
      Release::Let(*library, handle);
    });
    m_handle = 0;
  }

  bool IsOpen() const { return m_library != nullptr; }
  // 0 while none is held.
  const NativeHandle& Handle() const { return m_handle; }
  // Null while none is held.
  const std::shared_ptr<const PcscLibrary>& Library() const { return m_library; }

 private:
  std::shared_ptr<const PcscLibrary> m_library;
  NativeHandle m_handle = 0;
};

struct ContextRelease {
  using Handle = SCARDCONTEXT;
  static void Let(const PcscLibrary& library, SCARDCONTEXT context) {
    library.ReleaseContext(context);
  }
};
struct CardRelease {
  using Handle = SCARDHANDLE;
  static void Let(const PcscLibrary& library, SCARDHANDLE card) {
    library.Disconnect(card, SCARD_LEAVE_CARD);
  }
};

// A PC/SC resource manager context, released when this goes.
class PcscContext : public PcscHandle<ContextRelease> {
 public:
  using PcscHandle::PcscHandle;

  // Establishes a context of scope SCARD_SCOPE_SYSTEM through `library`, releasing the one held
  // before; the PC/SC code (nothing is held on failure).
  [[nodiscard]] uint32_t Establish(std::shared_ptr<const PcscLibrary> library);
};

// A connection to the card, disconnected (SCARD_LEAVE_CARD) when this goes.
class CardHandle : public PcscHandle<CardRelease> {
 public:
  using PcscHandle::PcscHandle;

  // Connects to `reader` on `context` with T=0 or T=1, closing the connection held before; the
  // PC/SC code (nothing is held on failure).
  [[nodiscard]] uint32_t Connect(const PcscContext& context, const std::string& reader,
                                 DWORD shareMode, DWORD& activeProtocol);
};

// What an operation works on: a context, the connection made on it and the protocol that
// connect settled on. The connection is closed before the context, when this goes or is
// replaced; a moved-from session holds nothing.
struct CardSession {
  CardSession() = default;
  ~CardSession() { Close(); }
  CardSession(CardSession&& other) noexcept = default;
  CardSession& operator=(CardSession&& other) noexcept;

  // Connects to `reader` on the context with T=0 or T=1; the PC/SC code.
  [[nodiscard]] uint32_t Connect(const std::string& reader, DWORD shareMode) {
    return card.Connect(context, reader, shareMode, protocol);
  }
  // Disconnects the card, then releases the context.
  void Close() {
    card.Close();
    context.Close();
  }

  PcscContext context;
  CardHandle card;
  DWORD protocol = 0;
};

}  // namespace kolvane::card
