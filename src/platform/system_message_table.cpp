/*
 * Maps 32-bit codes to fixed English and Chinese texts, handed out as a view of static storage
 * that stays valid for the life of the process.
 */
#include "platform/system_message_table.h"

namespace kolvane::platform {
namespace {

constexpr SystemMessageEntry kTable[] = {
    {0x00000000, "The operation completed successfully.\r\n", "作業已順利完成。\r\n"},
    {0x00000002, "The system cannot find the file specified.\r\n", "系統找不到指定的檔案。\r\n"},
    {0x00000057, "The parameter is incorrect.\r\n", "參數錯誤。\r\n"},
    {0x80100001, "An internal consistency check failed.\r\n", "內部一致性檢查失敗。\r\n"},
};

}  // namespace

std::span<const SystemMessageEntry> SystemMessageTable() { return kTable; }

}  // namespace kolvane::platform
