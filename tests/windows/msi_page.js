// A page's first step, from JScript under cscript: Kolvane.Vorn is created by its ProgID and
// answers a member that needs no card. Prints "PASS msi_page.js" last when it did.
var vorn = new ActiveXObject("Kolvane.Vorn");
if (vorn.ErrCode !== 0) {
  WScript.Echo("FAIL ErrCode of a new object: " + vorn.ErrCode);
  WScript.Quit(1);
}
WScript.Echo("PASS msi_page.js");
