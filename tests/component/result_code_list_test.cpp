// The one list of result codes: GetErrMsg's texts as the cardholder reads them, and the list's
// values under the names the code raises them by.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/result_code.h"
#include "base/result_code_list.h"
#include "card/card_commands.h"
#include "component/error_messages.h"
#include "component/operation_sequence.h"
#include "platform/last_error.h"

namespace kolvane {
namespace {

struct Listed {
  std::string_view name;
  uint32_t value;
  bool cancel;
};

#define KOLVANE_LISTED(name, value, source, cancel, ...) Listed{#name, value, cancel},
const std::vector<Listed> kListed = {KOLVANE_COMPONENT_RESULT_CODES(KOLVANE_LISTED)
                                         KOLVANE_PASSED_RESULT_CODES(KOLVANE_LISTED)};
#undef KOLVANE_LISTED

uint32_t ValueOf(std::string_view name) {
  for (const Listed& row : kListed)
    if (row.name == name) return row.value;
  ADD_FAILURE() << name << " is in no row";
  return 0;
}

TEST(ResultCodeListTest, GetErrMsgGivesTheCardholdersTextsExactly) {
  // Codes without a text are left to the system's message table (empty here).
  const std::vector<std::pair<ResultCode, std::u16string>> cases = {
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
      {RC_SESSION_KEY_FORMAT, u""},
      {RC_SESSION_KEY_LENGTH, u""},
      {RC_PIN_CANCELLED, u"用戶取消密碼驗證"},
      {RC_NOT_LOGIN_CARD, u"非登入時所使用卡片"},
      {RC_NOT_LOGIN_SESSION, u"非登入時所使用Session"},
      {RC_OK, u""},
      {NTE_NO_KEY, u""},
      {0x80100069, u""},
  };
  for (const auto& [code, text] : cases)
    EXPECT_EQ(ComponentErrorMessage(code), text) << std::hex << code;
}

TEST(ResultCodeListTest, EachNameAndValueStandsOnce) {
  std::set<std::string_view> names;
  std::set<uint32_t> values;
  for (const Listed& row : kListed) {
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    EXPECT_TRUE(values.insert(row.value).second) << row.name;
  }
}

TEST(ResultCodeListTest, RowsHoldTheValuesTheCodeRaises) {
  const std::vector<std::pair<std::string_view, uint32_t>> raised = {
      {"NTE_BAD_DATA", NTE_BAD_DATA},
      {"NTE_NO_KEY", NTE_NO_KEY},
      {"NTE_FAIL", NTE_FAIL},
      {"E_OUTOFMEMORY", E_OUTOFMEMORY_CODE},
      {"E_UNEXPECTED", E_UNEXPECTED_CODE},
      {"ERROR_INVALID_PARAMETER", platform::kErrorInvalidParameter},
      {"ERROR_MOD_NOT_FOUND", platform::kErrorModNotFound},
      {"ERROR_PROC_NOT_FOUND", platform::kErrorProcNotFound},
      {"SCARD_E_TIMEOUT", card::kScardTimeout},
      {"SCARD_E_NO_SMARTCARD", static_cast<uint32_t>(SCARD_E_NO_SMARTCARD)},
      {"SCARD_W_REMOVED_CARD", static_cast<uint32_t>(SCARD_W_REMOVED_CARD)},
      {"SCARD_E_NO_SERVICE", static_cast<uint32_t>(SCARD_E_NO_SERVICE)},
      {"SCARD_E_INVALID_HANDLE", static_cast<uint32_t>(SCARD_E_INVALID_HANDLE)},
      {"SCARD_E_SHARING_VIOLATION", static_cast<uint32_t>(SCARD_E_SHARING_VIOLATION)},
      {"SCARD_F_INTERNAL_ERROR", static_cast<uint32_t>(SCARD_F_INTERNAL_ERROR)},
  };
  for (const auto& [name, value] : raised) EXPECT_EQ(ValueOf(name), value) << name;
}

TEST(ResultCodeListTest, TheCancelCodesAreTheCardholdersThreeCancels) {
  std::set<uint32_t> cancels;
  for (const Listed& row : kListed)
    if (row.cancel) cancels.insert(row.value);
  EXPECT_EQ(cancels,
            (std::set<uint32_t>{RC_READER_CANCELLED, RC_PIN_CANCELLED, RC_CONFIRM_CANCELLED}));
}

}  // namespace
}  // namespace kolvane
