// GenerateTAC and Login with a session key wrapped under 0123456789ABCDEFFEDCBA9876543210 give
// the code of argument 1 (hex): NTE_NO_KEY when no usable MasterKey is set, else the code of the
// first step after the key check. Prints "PASS session_key_settings.js" last, quits with 0 only
// when both held.
var want = parseInt(WScript.Arguments(0), 16) | 0;
var wrapped = "31A7364CAC91CA39B72A829449FFEE5A739AEC4209F4517E";
var vorn = new ActiveXObject("Kolvane.Vorn");
var failures = 0;
var got = [vorn.GenerateTAC("123", "456", "", "", "", wrapped, false), vorn.Login(wrapped, false)];
for (var i = 0; i < got.length; i++) {
  if (got[i] !== want) {
    WScript.Echo("FAIL call " + i + ": got " + (got[i] >>> 0).toString(16) + ", want " + (want >>> 0).toString(16));
    failures++;
  }
}
if (failures == 0) WScript.Echo("PASS session_key_settings.js");
WScript.Quit(failures == 0 ? 0 : 1);
