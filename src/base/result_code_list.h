#pragma once

// Every result code a member can give, in one list: the component's constants, GetErrMsg's
// texts, the bank developer's table (docs/result-codes.md) and the page library's
// Kolvane.ResultCode and Kolvane.describe are all made from it.
//
// X(NAME, VALUE, SOURCE, CANCEL, TEXT, WHEN, CHECK)
//   SOURCE  who makes the code: "component", or the platform service it is passed on from
//   CANCEL  true for the codes that say the cardholder cancelled
//   TEXT    GetErrMsg's cardholder text (UTF-8; "" where GetErrMsg asks the system)
//   WHEN    when a member gives it
//   CHECK   what the bank's developer should look at
//
// Each user spells TEXT with its own prefix (u"" TEXT gives the UTF-16 text), so the list holds
// each text once.

// The component's own codes: result_code.h defines a constant for each.
#define KOLVANE_COMPONENT_RESULT_CODES(X)                                                         \
  X(RC_OK, 0x00000000, "component", false, "",                                                    \
    "The operation succeeded: TrancNo, TAC and TACMAC (GenerateTAC, Transact) are filled.",       \
    "Send TrancNo, TAC and TACMAC to the server and open them there; the TACs must agree.")       \
  X(RC_PCODE_LENGTH, 0x80110001, "component", false, "PCode 長度錯誤，資料長度大於 3",            \
    "GenerateTAC, Transact: bsPCode1 or bsPCode2 has fewer than 3 characters.",                   \
    "Pass both processing codes with at least 3 characters each (\"0001\", \"0002\").")           \
  X(RC_SMARTCARD_RESOURCE, 0x80110002, "component", false, "建立智慧卡資源錯誤",                  \
    "No operation gives it; GetErrMsg has its text for pages that pass it on.",                   \
    "Nothing: a page that shows it made it up itself.")                                           \
  X(RC_GENTAC_NO_PCODE, 0x80110003, "component", false, "GenTAC字串中無法找到PCode字串",          \
    "GenerateTAC, Transact: bsGenTAC has no PCode placeholder.",                                  \
    "Put the value PCode in one field of bsGenTAC, as in \"1:PCode;2:OutAcno;3:100000;\".")       \
  X(RC_GENTAC_NO_OUTACNO, 0x80110004, "component", false, "GenTAC字串中無法找到OutAcno字串",      \
    "GenerateTAC, Transact: bsGenTAC has no OutAcno placeholder.",                                \
    "Put the value OutAcno in one field of bsGenTAC; the card's account takes its place.")        \
  X(RC_GENTAC_FORMAT, 0x80110005, "component", false, "GenTAC 字串格式錯誤",                      \
    "GenerateTAC, Transact: bsGenTAC breaks the KEY:VALUE; field format.",                        \
    "Check it with `kolvane gentac fields TEXT`: every field is KEY:VALUE and ends with ';'.")    \
  X(RC_READER_CANCELLED, 0x80110006, "component", true, "用戶取消選擇讀卡機",                     \
    "No reader was chosen, none is attached, the reader list failed, or a card prompt was "       \
    "cancelled.",                                                                                 \
    "A cancel: let the cardholder try again. With no reader attached, `kolvane doctor` says so.") \
  X(RC_SELECT_MF_FAILED, 0x80110007, "component", false, "選擇 MASTER FILE 失敗",                 \
    "The card refused SELECT of its financial application (a status other than 9000).",           \
    "The card is not a financial chip card, or is inserted the wrong way round.")                 \
  X(RC_PIN_VERIFY_FAILED, 0x80110008, "component", false, "用戶密碼驗證失敗",                     \
    "The card refused the PIN.", "The cardholder mistyped the PIN; the card counts the tries.")   \
  X(RC_ACCOUNT_READ_FAILED, 0x80110009, "component", false, "無法取得金融卡帳號資料",             \
    "GenerateTAC, Transact: the card's account record could not be read or holds no account.",    \
    "The card has no account for this service; try another card.")                                \
  X(RC_USER_DATA_FAILED, 0x8011000A, "component", false, "無法設定用戶資料",                      \
    "GenerateTAC, Transact: bsUserConirmData is empty.",                                          \
    "Pass the confirmation text, as in \"轉帳金額:TAC3:N;轉出銀行:OutBankID:S;\".")               \
  X(RC_CONFIRM_CANCELLED, 0x8011000B, "component", true, "用戶取消確認資料",                      \
    "The cardholder closed the confirmation dialog without confirming.",                          \
    "A cancel: let the cardholder try again.")                                                    \
  X(RC_TAC_FAILED, 0x8011000C, "component", false, "交易序號及TAC值產生失敗",                     \
    "The card did not compute the TAC (its status was not 9000, or the command failed; a box "    \
    "with the system's text came first).",                                                        \
    "The card was pulled or stopped answering during the TAC command; run the operation again.")  \
  X(RC_SESSION_KEY_FORMAT, 0x8011000D, "component", false, "",                                    \
    "Login, GenerateTAC: bsSessionKey is missing, of odd length, over 520 digits or not hex.",    \
    "Pass the wrapped key as the server made it: 48 hex digits, no spaces, no 0x.")               \
  X(RC_SESSION_KEY_LENGTH, 0x8011000E, "component", false, "",                                    \
    "Login, GenerateTAC: the session key does not unwrap (bad padding, or not 16 bytes); "        \
    "then also every encryption until a key unwraps.",                                            \
    "Most often the server's and the client's master keys differ; else the key was not made "     \
    "with makeSessionKey (two-key 3DES CBC, zero IV, PKCS#5 over 16 bytes).")                     \
  X(RC_PIN_CANCELLED, 0x8011000F, "component", true, "用戶取消密碼驗證",                          \
    "The cardholder cancelled PIN entry.", "A cancel: let the cardholder try again.")             \
  X(RC_NOT_LOGIN_CARD, 0x80110010, "component", false, "非登入時所使用卡片",                      \
    "Transact: the card in the reader is not the one used at Login.",                             \
    "The cardholder swapped cards; run Login again with the card to pay with.")                   \
  X(RC_NOT_LOGIN_SESSION, 0x80110011, "component", false, "非登入時所使用Session",                \
    "Transact: bsSessionKey is not the text given to Login.",                                     \
    "Pass Transact the same wrapped key, to the letter, that Login was given.")

// Codes of the platform that a member passes on unchanged (the same values as the platform's
// own names; no constant is defined for them here).
#define KOLVANE_PASSED_RESULT_CODES(X)                                                            \
  X(ERROR_INVALID_PARAMETER, 0x00000057, "Win32", false, "",                                      \
    "A card command or encryption got more data than it takes (a card answer over 255 bytes).",   \
    "The card's answer is malformed; try another card.")                                          \
  X(ERROR_MOD_NOT_FOUND, 0x0000007E, "Win32", false, "",                                          \
    "Login, GenerateTAC: the PC/SC library cannot be loaded.",                                    \
    "Install pcscd and libpcsclite1, or fix pcsc_library; `kolvane doctor` says which.")          \
  X(ERROR_PROC_NOT_FOUND, 0x0000007F, "Win32", false, "",                                         \
    "Login, GenerateTAC: the PC/SC library lacks an entry point.",                                \
    "pcsc_library names a library that is not a PC/SC library.")                                  \
  X(NTE_BAD_DATA, 0x80090005, "CryptoAPI", false, "",                                             \
    "`kolvane decrypt`: the ciphertext does not decrypt (padding, or not whole 8-byte blocks).",  \
    "Decrypt with the session key of this transaction, TACMAC with --ecb.")                       \
  X(NTE_NO_KEY, 0x8009000D, "CryptoAPI", false, "",                                               \
    "Login, GenerateTAC: the component has no master key to unwrap the session key with.",        \
    "Set master_key (MasterKey on Windows); `kolvane doctor` checks it.")                         \
  X(NTE_FAIL, 0x80090020, "CryptoAPI", false, "",                                                 \
    "The cipher library could not be loaded or failed.",                                          \
    "Install libssl3 (libcrypto); on Windows the Enhanced provider must be there.")               \
  X(E_UNEXPECTED, 0x8000FFFF, "component", false, "",                                             \
    "An operation's card sequence failed in a way no other code names.",                          \
    "Report it with the host's standard error; it is a fault of the component.")                  \
  X(RPC_E_CALL_REJECTED, 0x80010001, "COM", false, "",                                            \
    "Windows DLL, as the member's HRESULT: a card operation was called while one runs on the "    \
    "same object.",                                                                               \
    "Wait for each operation's result before the next (the page library queues its calls).")      \
  X(E_ACCESSDENIED, 0x80070005, "COM", false, "",                                                 \
    "Windows DLL, as every member's HRESULT: the page's origin is not in AllowedOrigins.",        \
    "List the page's origin (https://host[:port]) in AllowedOrigins.")                            \
  X(E_OUTOFMEMORY, 0x8007000E, "component", false, "", "The operation ran out of memory.",        \
    "The machine is short of memory.")                                                            \
  X(SCARD_F_INTERNAL_ERROR, 0x80100001, "PC/SC", false, "",                                       \
    "A PC/SC call failed inside the library.", "Restart pcscd; see its log.")                     \
  X(SCARD_E_INVALID_HANDLE, 0x80100003, "PC/SC", false, "",                                       \
    "Transact without a Login before it on the same object (each Transact ends the login).",      \
    "Call Login, then one Transact, on the same object.")                                         \
  X(SCARD_E_UNKNOWN_READER, 0x80100009, "PC/SC", false, "",                                       \
    "The chosen reader went away before the card was connected.",                                 \
    "The reader was unplugged; plug it in and try again.")                                        \
  X(SCARD_E_TIMEOUT, 0x8010000A, "PC/SC", false, "", "A card command got no answer within 15 s.", \
    "The card or reader stopped answering.")                                                      \
  X(SCARD_E_SHARING_VIOLATION, 0x8010000B, "PC/SC", false, "",                                    \
    "Another program holds the card exclusively.",                                                \
    "Close the other program that uses the card (another tab's operation included).")             \
  X(SCARD_E_NO_SMARTCARD, 0x8010000C, "PC/SC", false, "", "No card is in the reader.",            \
    "Insert the card and run the operation again (Login and GenerateTAC prompt for one).")        \
  X(SCARD_E_PROTO_MISMATCH, 0x8010000F, "PC/SC", false, "",                                       \
    "The card speaks neither T=0 nor T=1.", "The card is not a financial chip card.")             \
  X(SCARD_E_NOT_TRANSACTED, 0x80100016, "PC/SC", false, "",                                       \
    "A card command got an answer without its status bytes.",                                     \
    "The card or reader is faulty; try again.")                                                   \
  X(SCARD_E_READER_UNAVAILABLE, 0x80100017, "PC/SC", false, "", "The reader cannot be used now.", \
    "Re-plug the reader.")                                                                        \
  X(SCARD_E_NO_SERVICE, 0x8010001D, "PC/SC", false, "",                                           \
    "Login, GenerateTAC, as the member's HRESULT (a rejection with code \"hresult\"): "           \
    "pcscd is not running.",                                                                      \
    "Start pcscd (systemctl start pcscd.socket); `kolvane doctor` checks it.")                    \
  X(SCARD_E_SERVICE_STOPPED, 0x8010001E, "PC/SC", false, "",                                      \
    "pcscd stopped during the operation.", "Start pcscd again and retry.")                        \
  X(SCARD_E_INSUFFICIENT_BUFFER, 0x80100008, "PC/SC", false, "",                                  \
    "A card answer was longer than the command allows.", "The card's answer is malformed.")       \
  X(SCARD_W_UNRESPONSIVE_CARD, 0x80100066, "PC/SC", false, "",                                    \
    "The card does not answer its reset.", "Clean the card's contacts or try another card.")      \
  X(SCARD_W_UNPOWERED_CARD, 0x80100067, "PC/SC", false, "", "The card has no power.",             \
    "Take the card out and put it back.")                                                         \
  X(SCARD_W_RESET_CARD, 0x80100068, "PC/SC", false, "",                                           \
    "Another program reset the card during the operation.", "Run the operation again.")           \
  X(SCARD_W_REMOVED_CARD, 0x80100069, "PC/SC", false, "",                                         \
    "The card was taken out during the operation.",                                               \
    "Let the cardholder leave the card in until the result; pass bCheckCard true to prompt.")

// Codes in no list are described by their family: X(MASK, VALUE, SOURCE, WHEN, CHECK), first
// match wins.
#define KOLVANE_RESULT_CODE_FAMILIES(X)                                                 \
  X(0xFFFF0000, 0x80100000, "PC/SC", "A PC/SC code passed on from the card path.",      \
    "See pcsclite's list of SCARD_ codes; `kolvane doctor` checks readers and cards.")  \
  X(0xFFFF0000, 0x80090000, "CryptoAPI", "A CryptoAPI code passed on from the cipher.", \
    "Check master_key and the session key's wrapping.")                                 \
  X(0xFFFF0000, 0x00000000, "Win32", "A Win32 error code passed on.",                   \
    "The host's standard error names the failing call.")                                \
  X(0x00000000, 0x00000000, "unknown", "Not a code the component gives.",               \
    "Check that the value is a member's result.")
