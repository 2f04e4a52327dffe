/*
 * Looks up a fixed user text for a result code by scanning a small constant table, and hands back
 * an empty string for a code without a row, which makes CVorn::GetErrMsg fall back to the system
 * texts.
 */
#include "component/error_messages.h"

#include "base/result_code.h"

namespace kolvane {
namespace {

struct Entry {
  ResultCode code;
  const char16_t* text;
};

// 0x8011000D and 0x8011000E have no text of their own.
constexpr Entry kMessages[] = {
    {RC_PCODE_LENGTH, u"PCode 長度錯誤，資料長度大於 3"},
    {RC_SMARTCARD_RESOURCE, u"建立智慧卡資源錯誤"},
    {RC_GENTAC_NO_PCODE, u"GenTAC字串中無法找到PCode字串"},
    {RC_GENTAC_NO_OUTACNO, u"GenTAC字串中無法找到OutAcno字串"},
    {RC_GENTAC_FORMAT, u"GenTAC 字串格式錯誤"},
    {RC_READER_CANCELLED, u"用戶取消選擇讀卡機"},
    {RC_SELECT_MF_FAILED, u"選擇 MASTER FILE 失敗"},
    {RC_PIN_VERIFY_FAILED, u"用戶密碼驗證失敗"},
    {RC_ACCOUNT_READ_FAILED, u"無法取得金融卡帳號資料"},
    {RC_USER_DATA_FAILED, u"無法設定用戶資料"},
    {RC_CONFIRM_CANCELLED, u"用戶取消確認資料"},
    {RC_TAC_FAILED, u"交易序號及TAC值產生失敗"},
    {RC_PIN_CANCELLED, u"用戶取消密碼驗證"},
    {RC_NOT_LOGIN_CARD, u"非登入時所使用卡片"},
    {RC_NOT_LOGIN_SESSION, u"非登入時所使用Session"},
};

}  // namespace

std::u16string ComponentErrorMessage(uint32_t code) {
  // The first matching row wins, so each code needs a single row.
  for (const auto& entry : kMessages)
    if (entry.code == code) return entry.text;
  return {};
}

}  // namespace kolvane
