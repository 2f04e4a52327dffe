' Kolvane.Vorn.1 from VBScript under cscript: creation by the versioned ProgID, the digest
' through the [out] VARIANT, and ErrCode after a digest that fails. The first argument is the
' digest expected of the system's winscard.dll, or "missing" when there is no such file.
' Prints "PASS vorn_byref.vbs" last and quits with 0 only when every check held.
Dim failures
failures = 0
Sub Check(what, got, want)
  If got <> want Then
    WScript.Echo "FAIL " & what & ": got [" & got & "] (" & TypeName(got) & "), want [" & want & "]"
    failures = failures + 1
  End If
End Sub

Dim vorn, digest, ok
' Wine's VBScript engine gives up creating any object that takes a site (IObjectWithSite) when
' its host offers no service provider, as Wine's cscript does not: the script host's own
' CreateObject makes the object here, from the same ProgID.
Set vorn = WScript.CreateObject("Kolvane.Vorn.1")
Check "Issuer", vorn.Issuer, "00000"
vorn.FontColor = -16777216
Check "FontColor", vorn.FontColor, -16777216
' The texts themselves are held in vorn_members.js (Wine's VBScript has no ChrW).
Check "Len(GetErrMsg(&H80110002))", Len(vorn.GetErrMsg(&H80110002)), 9

digest = "left over"
ok = vorn.DigestWinSCard(digest)
If WScript.Arguments(0) = "missing" Then
  Check "DigestWinSCard", ok, False
  Check "digest", IsEmpty(digest), True
  Check "ErrCode", vorn.ErrCode, 2
Else
  Check "DigestWinSCard", ok, True
  Check "digest", digest, WScript.Arguments(0)
  Check "TypeName(digest)", TypeName(digest), "String"
  Check "ErrCode", vorn.ErrCode, 0
End If

If failures = 0 Then WScript.Echo "PASS vorn_byref.vbs"
If failures = 0 Then WScript.Quit 0 Else WScript.Quit 1
