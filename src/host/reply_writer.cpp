#include "host/reply_writer.h"

#include "host/native_messaging.h"

namespace kolvane::host {

bool ReplyWriter::Write(const nlohmann::json& reply) {
  const std::string text = reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::lock_guard lock(m_mutex);
  if (m_gone) return false;
  if (!WriteFrame(m_out, text)) m_gone = true;
  return !m_gone;
}

}  // namespace kolvane::host
