// Kolvane.Vorn from JScript under cscript: a new object's properties, FontColor, every
// component message of GetErrMsg, the system's texts, and the members that need no card.
// Prints "PASS vorn_members.js" last and quits with 0 only when every check held: cscript
// itself exits 0 without a word when a script fails.
var failures = 0;
function check(what, got, want) {
  if (got !== want) {
    WScript.Echo("FAIL " + what + ": got [" + escape(String(got)) + "], want [" + escape(String(want)) + "]");
    failures++;
  }
}
// A result code as the signed 32-bit long that IVorn takes and gives.
function code(value) { return value | 0; }

var vorn = new ActiveXObject("Kolvane.Vorn");

// A new object.
check("ErrCode", vorn.ErrCode, 0);
check("FontColor", vorn.FontColor, 0x000066FF);
check("Issuer", vorn.Issuer, "00000");
var textProperties = ["Comment", "OutAxno", "TrancNo", "TAC", "TACMAC", "PCode"];
for (var i = 0; i < textProperties.length; i++)
  check(textProperties[i], vorn[textProperties[i]], "");

// FontColor keeps whatever it is given.
var colors = [0, 0x00FFFFFF, -1, -2147483648, 2147483647, 0x00336699];
for (var i = 0; i < colors.length; i++) {
  vorn.FontColor = colors[i];
  check("FontColor after " + colors[i], vorn.FontColor, colors[i]);
}

// The component's own messages.
var messages = [
  [0x80110001, "PCode \u9577\u5EA6\u932F\u8AA4\uFF0C\u8CC7\u6599\u9577\u5EA6\u5927\u65BC 3"],  // PCode 長度錯誤，資料長度大於 3
  [0x80110002, "\u5EFA\u7ACB\u667A\u6167\u5361\u8CC7\u6E90\u932F\u8AA4"],  // 建立智慧卡資源錯誤
  [0x80110003, "GenTAC\u5B57\u4E32\u4E2D\u7121\u6CD5\u627E\u5230PCode\u5B57\u4E32"],  // GenTAC字串中無法找到PCode字串
  [0x80110004, "GenTAC\u5B57\u4E32\u4E2D\u7121\u6CD5\u627E\u5230OutAcno\u5B57\u4E32"],  // GenTAC字串中無法找到OutAcno字串
  [0x80110005, "GenTAC \u5B57\u4E32\u683C\u5F0F\u932F\u8AA4"],  // GenTAC 字串格式錯誤
  [0x80110006, "\u7528\u6236\u53D6\u6D88\u9078\u64C7\u8B80\u5361\u6A5F"],  // 用戶取消選擇讀卡機
  [0x80110007, "\u9078\u64C7 MASTER FILE \u5931\u6557"],  // 選擇 MASTER FILE 失敗
  [0x80110008, "\u7528\u6236\u5BC6\u78BC\u9A57\u8B49\u5931\u6557"],  // 用戶密碼驗證失敗
  [0x80110009, "\u7121\u6CD5\u53D6\u5F97\u91D1\u878D\u5361\u5E33\u865F\u8CC7\u6599"],  // 無法取得金融卡帳號資料
  [0x8011000A, "\u7121\u6CD5\u8A2D\u5B9A\u7528\u6236\u8CC7\u6599"],  // 無法設定用戶資料
  [0x8011000B, "\u7528\u6236\u53D6\u6D88\u78BA\u8A8D\u8CC7\u6599"],  // 用戶取消確認資料
  [0x8011000C, "\u4EA4\u6613\u5E8F\u865F\u53CATAC\u503C\u7522\u751F\u5931\u6557"],  // 交易序號及TAC值產生失敗
  [0x8011000F, "\u7528\u6236\u53D6\u6D88\u5BC6\u78BC\u9A57\u8B49"],  // 用戶取消密碼驗證
  [0x80110010, "\u975E\u767B\u5165\u6642\u6240\u4F7F\u7528\u5361\u7247"],  // 非登入時所使用卡片
  [0x80110011, "\u975E\u767B\u5165\u6642\u6240\u4F7F\u7528Session"]  // 非登入時所使用Session
];
for (var i = 0; i < messages.length; i++)
  check("GetErrMsg(" + messages[i][0].toString(16) + ")", vorn.GetErrMsg(code(messages[i][0])),
        messages[i][1]);

// Codes without a message of their own go to the system's table, its line break kept.
check("GetErrMsg(8011000D)", vorn.GetErrMsg(code(0x8011000D)), "");
check("GetErrMsg(8011000E)", vorn.GetErrMsg(code(0x8011000E)), "");
var success = vorn.GetErrMsg(0);
check("GetErrMsg(0) ends in a line break", success.length > 2 && success.slice(-2) == "\r\n", true);
var notFound = vorn.GetErrMsg(2);
check("GetErrMsg(2) is its own text", notFound.length > 2 && notFound != success, true);
check("GetErrMsg leaves ErrCode", vorn.ErrCode, 0);

// Checks before any card: processing codes, then the session key (no MasterKey is set).
var wrapped = "00112233445566778899AABBCCDDEEFF0011223344556677";
var calls = [
  ["GenerateTAC, short PCode", function () { return vorn.GenerateTAC("12", "456", "", "", "", wrapped, false); }, 0x80110001],
  ["GenerateTAC, odd session key", function () { return vorn.GenerateTAC("123", "456", "", "", "", "012", false); }, 0x8011000D],
  ["GenerateTAC, session key not hex", function () { return vorn.GenerateTAC("123", "456", "", "", "", "0x12", false); }, 0x8011000D],
  ["GenerateTAC without MasterKey", function () { return vorn.GenerateTAC("123", "456", "", "", "", wrapped, false); }, 0x8009000D],
  ["Login, odd session key", function () { return vorn.Login("0", false); }, 0x8011000D],
  ["Login without MasterKey", function () { return vorn.Login(wrapped, true); }, 0x8009000D],
  ["Transact, short PCode", function () { return vorn.Transact("123", "", "", "", "", wrapped, false); }, 0x80110001]
];
for (var i = 0; i < calls.length; i++) {
  check(calls[i][0], calls[i][1](), code(calls[i][2]));
  check(calls[i][0] + ": ErrCode", vorn.ErrCode, code(calls[i][2]));
}

// JScript passes no variable by reference: only the result of the digest is seen here.
var ignored;
check("DigestWinSCard", vorn.DigestWinSCard(ignored), true);

if (failures == 0) WScript.Echo("PASS vorn_members.js");
WScript.Quit(failures == 0 ? 0 : 1);
