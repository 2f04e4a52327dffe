// A bank page's calls on Kolvane.Vorn under cscript, each argument one call on the same object:
// "GenerateTAC:CHECKCARD", "Login:CHECKCARD" or "Transact:CHECKCARD" (CHECKCARD true or false),
// with the wrapped session key of the environment's KOLVANE_WRAPPED_KEY and the transaction of
// the Linux operation tests; "Other:good" and "Other:bad" check a session key on a second object
// of the page (KOLVANE_OTHER_WRAPPED_KEY, or one that does not unwrap) with a GenerateTAC whose
// text ends it right after the check. A first GenerateTAC whose text has no "PCode" establishes a context
// without touching a reader, so that the stand-in library listens for the card before the
// calls begin; then the script waits for the test to say that the card is there (or is to stay
// out). After each call it prints
// "CALL name code" and "PROPERTY name value" lines; "PASS page_calls.js" last, and quits with 0
// only then: cscript itself exits 0 without a word when a script fails.
var shell = new ActiveXObject("WScript.Shell");
// (Wine's ExpandEnvironmentStrings keeps the terminating NUL in its result.)
var wrapped = shell.Environment("PROCESS")("KOLVANE_WRAPPED_KEY");
var genTac = "1:PCode;2:OutAcno;3:100000;";
var confirm = "Amount:TAC3:N;Bank:OutBankID:S;";
var otherWrapped = shell.Environment("PROCESS")("KOLVANE_OTHER_WRAPPED_KEY");
var other = null;
var properties = ["ErrCode", "PCode", "Issuer", "Comment", "OutAxno", "TrancNo", "TAC", "TACMAC"];

function hex(value) { return ("0000000" + (value >>> 0).toString(16).toUpperCase()).slice(-8); }

var vorn;
try {
  vorn = new ActiveXObject("Kolvane.Vorn");
} catch (e) {
  WScript.Echo("FAIL cannot create Kolvane.Vorn: " + hex(e.number) + " " + e.description);
  WScript.Quit(1);
}
var warm = vorn.GenerateTAC("0001", "0002", "2:OutAcno;", confirm, "822", wrapped, true);
WScript.Echo("WARM " + hex(warm));
// The test puts the card in and creates the file of KOLVANE_PAGE_READY once its program is
// connected. (Wine's WScript.Sleep is not implemented, a script error: the wait polls.)
var fso = new ActiveXObject("Scripting.FileSystemObject");
var ready = shell.Environment("PROCESS")("KOLVANE_PAGE_READY");
for (var until = new Date().getTime() + 60000; !fso.FileExists(ready) && new Date().getTime() < until;) {}

var ok = warm === (0x80110003 | 0);
for (var i = 0; i < WScript.Arguments.length; i++) {
  var call = WScript.Arguments(i).split(":");
  var checkCard = call[1] === "true";
  var code;
  try {
    if (call[0] === "GenerateTAC")
      code = vorn.GenerateTAC("0001", "0002", genTac, confirm, "822", wrapped, checkCard);
    else if (call[0] === "Login")
      code = vorn.Login(wrapped, checkCard);
    else if (call[0] === "Transact")
      code = vorn.Transact("0001", "0002", genTac, confirm, "822", wrapped, checkCard);
    else if (call[0] === "Other") {
      if (other === null) other = new ActiveXObject("Kolvane.Vorn");
      var key = call[1] === "good" ? otherWrapped : "00000000000000000000000000000000";
      code = other.GenerateTAC("0001", "0002", "2:OutAcno;", confirm, "822", key, true);
    }
    else
      throw new Error("unknown call " + call[0]);
  } catch (e) {
    // A failed HRESULT (a context that cannot be established) arrives as an exception.
    WScript.Echo("FAIL " + call[0] + " raised " + hex(e.number) + " " + e.description);
    ok = false;
    break;
  }
  WScript.Echo("CALL " + call[0] + " " + hex(code));
  for (var p = 0; p < properties.length; p++) {
    var value = vorn[properties[p]];
    WScript.Echo("PROPERTY " + properties[p] + " " + (p == 0 ? hex(value) : value));
  }
}
if (ok) WScript.Echo("PASS page_calls.js");
else WScript.Echo("FAIL the warm-up call gave " + hex(warm));
WScript.Quit(ok ? 0 : 1);
