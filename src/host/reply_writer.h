#pragma once
#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>

#include "host/standard_streams.h"

namespace kolvane::host {

// The host's output, shared by the serving thread and the reading thread (which answers the
// frames it refuses): whole frames, one at a time. The writes block: a peer that does not read
// holds the host's threads, not more of its memory. Once a write fails the output is gone for
// good and every later write fails at once.
class ReplyWriter {
 public:
  explicit ReplyWriter(Stream out) : m_out(out) {}
  ReplyWriter(const ReplyWriter&) = delete;
  ReplyWriter& operator=(const ReplyWriter&) = delete;

  // False when the output is gone.
  bool Write(const nlohmann::json& reply);
  bool Gone() const { return m_gone; }

 private:
  Stream m_out;
  std::mutex m_mutex;
  std::atomic<bool> m_gone = false;
};

}  // namespace kolvane::host
