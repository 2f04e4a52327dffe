// Types of the Kolvane page library (kolvane.js as the global Kolvane, kolvane.mjs as a module).

export type KolvaneErrorCode =
  | "extension-missing" | "host-missing" | "host-exited" | "origin-not-allowed"
  | "settings-invalid" | "released" | "hresult" | "busy" | "too-many-objects"
  | "malformed-json" | "bad-request" | "frame-too-large" | "unknown-call"
  | "unknown-member" | "unknown-object" | "bad-arguments";

/** What every rejected promise of the library holds. */
export interface KolvaneError extends Error {
  code: KolvaneErrorCode;
  /** With code "hresult": the member's HRESULT as a signed 32-bit value. */
  number?: number;
}

// BEGIN result codes, generated from src/base/result_code_list.h (`cmake --build BUILD --target update-result-codes` writes this anew).
/** The result codes by name, each the signed value an operation returns. */
export interface ResultCodes {
  /** 0x00000000 (component): The operation succeeded: TrancNo, TAC and TACMAC (GenerateTAC, Transact) are filled. Send TrancNo, TAC and TACMAC to the server and open them there; the TACs must agree. */
  readonly RC_OK: 0;
  /** 0x80110001 (component): GenerateTAC, Transact: bsPCode1 or bsPCode2 has fewer than 3 characters. Pass both processing codes with at least 3 characters each ("0001", "0002"). */
  readonly RC_PCODE_LENGTH: -2146369535;
  /** 0x80110002 (component): No operation gives it; GetErrMsg has its text for pages that pass it on. Nothing: a page that shows it made it up itself. */
  readonly RC_SMARTCARD_RESOURCE: -2146369534;
  /** 0x80110003 (component): GenerateTAC, Transact: bsGenTAC has no PCode placeholder. Put the value PCode in one field of bsGenTAC, as in "1:PCode;2:OutAcno;3:100000;". */
  readonly RC_GENTAC_NO_PCODE: -2146369533;
  /** 0x80110004 (component): GenerateTAC, Transact: bsGenTAC has no OutAcno placeholder. Put the value OutAcno in one field of bsGenTAC; the card's account takes its place. */
  readonly RC_GENTAC_NO_OUTACNO: -2146369532;
  /** 0x80110005 (component): GenerateTAC, Transact: bsGenTAC breaks the KEY:VALUE; field format. Check it with `kolvane gentac fields TEXT`: every field is KEY:VALUE and ends with ';'. */
  readonly RC_GENTAC_FORMAT: -2146369531;
  /** 0x80110006 (component): No reader was chosen, none is attached, the reader list failed, or a card prompt was cancelled. A cancel: let the cardholder try again. With no reader attached, `kolvane doctor` says so. */
  readonly RC_READER_CANCELLED: -2146369530;
  /** 0x80110007 (component): The card refused SELECT of its financial application (a status other than 9000). The card is not a financial chip card, or is inserted the wrong way round. */
  readonly RC_SELECT_MF_FAILED: -2146369529;
  /** 0x80110008 (component): The card refused the PIN. The cardholder mistyped the PIN; the card counts the tries. */
  readonly RC_PIN_VERIFY_FAILED: -2146369528;
  /** 0x80110009 (component): GenerateTAC, Transact: the card's account record could not be read or holds no account. The card has no account for this service; try another card. */
  readonly RC_ACCOUNT_READ_FAILED: -2146369527;
  /** 0x8011000A (component): GenerateTAC, Transact: bsUserConirmData is empty. Pass the confirmation text, as in "轉帳金額:TAC3:N;轉出銀行:OutBankID:S;". */
  readonly RC_USER_DATA_FAILED: -2146369526;
  /** 0x8011000B (component): The cardholder closed the confirmation dialog without confirming. A cancel: let the cardholder try again. */
  readonly RC_CONFIRM_CANCELLED: -2146369525;
  /** 0x8011000C (component): The card did not compute the TAC (its status was not 9000, or the command failed; a box with the system's text came first). The card was pulled or stopped answering during the TAC command; run the operation again. */
  readonly RC_TAC_FAILED: -2146369524;
  /** 0x8011000D (component): Login, GenerateTAC: bsSessionKey is missing, of odd length, over 520 digits or not hex. Pass the wrapped key as the server made it: 48 hex digits, no spaces, no 0x. */
  readonly RC_SESSION_KEY_FORMAT: -2146369523;
  /** 0x8011000E (component): Login, GenerateTAC: the session key does not unwrap (bad padding, or not 16 bytes); then also every encryption until a key unwraps. Most often the server's and the client's master keys differ; else the key was not made with makeSessionKey (two-key 3DES CBC, zero IV, PKCS#5 over 16 bytes). */
  readonly RC_SESSION_KEY_LENGTH: -2146369522;
  /** 0x8011000F (component): The cardholder cancelled PIN entry. A cancel: let the cardholder try again. */
  readonly RC_PIN_CANCELLED: -2146369521;
  /** 0x80110010 (component): Transact: the card in the reader is not the one used at Login. The cardholder swapped cards; run Login again with the card to pay with. */
  readonly RC_NOT_LOGIN_CARD: -2146369520;
  /** 0x80110011 (component): Transact: bsSessionKey is not the text given to Login. Pass Transact the same wrapped key, to the letter, that Login was given. */
  readonly RC_NOT_LOGIN_SESSION: -2146369519;
  /** 0x00000057 (Win32): A card command or encryption got more data than it takes (a card answer over 255 bytes). The card's answer is malformed; try another card. */
  readonly ERROR_INVALID_PARAMETER: 87;
  /** 0x0000007E (Win32): Login, GenerateTAC: the PC/SC library cannot be loaded. Install pcscd and libpcsclite1, or fix pcsc_library; `kolvane doctor` says which. */
  readonly ERROR_MOD_NOT_FOUND: 126;
  /** 0x0000007F (Win32): Login, GenerateTAC: the PC/SC library lacks an entry point. pcsc_library names a library that is not a PC/SC library. */
  readonly ERROR_PROC_NOT_FOUND: 127;
  /** 0x80090005 (CryptoAPI): `kolvane decrypt`: the ciphertext does not decrypt (padding, or not whole 8-byte blocks). Decrypt with the session key of this transaction, TACMAC with --ecb. */
  readonly NTE_BAD_DATA: -2146893819;
  /** 0x8009000D (CryptoAPI): Login, GenerateTAC: the component has no master key to unwrap the session key with. Set master_key (MasterKey on Windows); `kolvane doctor` checks it. */
  readonly NTE_NO_KEY: -2146893811;
  /** 0x80090020 (CryptoAPI): The cipher library could not be loaded or failed. Install libssl3 (libcrypto); on Windows the Enhanced provider must be there. */
  readonly NTE_FAIL: -2146893792;
  /** 0x8000FFFF (component): An operation's card sequence failed in a way no other code names. Report it with the host's standard error; it is a fault of the component. */
  readonly E_UNEXPECTED: -2147418113;
  /** 0x80010001 (COM): Windows DLL, as the member's HRESULT: a card operation was called while one runs on the same object. Wait for each operation's result before the next (the page library queues its calls). */
  readonly RPC_E_CALL_REJECTED: -2147418111;
  /** 0x80070005 (COM): Windows DLL, as every member's HRESULT: the page's origin is not in AllowedOrigins. List the page's origin (https://host[:port]) in AllowedOrigins. */
  readonly E_ACCESSDENIED: -2147024891;
  /** 0x8007000E (component): The operation ran out of memory. The machine is short of memory. */
  readonly E_OUTOFMEMORY: -2147024882;
  /** 0x80100001 (PC/SC): A PC/SC call failed inside the library. Restart pcscd; see its log. */
  readonly SCARD_F_INTERNAL_ERROR: -2146435071;
  /** 0x80100003 (PC/SC): Transact without a Login before it on the same object (each Transact ends the login). Call Login, then one Transact, on the same object. */
  readonly SCARD_E_INVALID_HANDLE: -2146435069;
  /** 0x80100009 (PC/SC): The chosen reader went away before the card was connected. The reader was unplugged; plug it in and try again. */
  readonly SCARD_E_UNKNOWN_READER: -2146435063;
  /** 0x8010000A (PC/SC): A card command got no answer within 15 s. The card or reader stopped answering. */
  readonly SCARD_E_TIMEOUT: -2146435062;
  /** 0x8010000B (PC/SC): Another program holds the card exclusively. Close the other program that uses the card (another tab's operation included). */
  readonly SCARD_E_SHARING_VIOLATION: -2146435061;
  /** 0x8010000C (PC/SC): No card is in the reader. Insert the card and run the operation again (Login and GenerateTAC prompt for one). */
  readonly SCARD_E_NO_SMARTCARD: -2146435060;
  /** 0x8010000F (PC/SC): The card speaks neither T=0 nor T=1. The card is not a financial chip card. */
  readonly SCARD_E_PROTO_MISMATCH: -2146435057;
  /** 0x80100016 (PC/SC): A card command got an answer without its status bytes. The card or reader is faulty; try again. */
  readonly SCARD_E_NOT_TRANSACTED: -2146435050;
  /** 0x80100017 (PC/SC): The reader cannot be used now. Re-plug the reader. */
  readonly SCARD_E_READER_UNAVAILABLE: -2146435049;
  /** 0x8010001D (PC/SC): Login, GenerateTAC, as the member's HRESULT (a rejection with code "hresult"): pcscd is not running. Start pcscd (systemctl start pcscd.socket); `kolvane doctor` checks it. */
  readonly SCARD_E_NO_SERVICE: -2146435043;
  /** 0x8010001E (PC/SC): pcscd stopped during the operation. Start pcscd again and retry. */
  readonly SCARD_E_SERVICE_STOPPED: -2146435042;
  /** 0x80100008 (PC/SC): A card answer was longer than the command allows. The card's answer is malformed. */
  readonly SCARD_E_INSUFFICIENT_BUFFER: -2146435064;
  /** 0x80100066 (PC/SC): The card does not answer its reset. Clean the card's contacts or try another card. */
  readonly SCARD_W_UNRESPONSIVE_CARD: -2146434970;
  /** 0x80100067 (PC/SC): The card has no power. Take the card out and put it back. */
  readonly SCARD_W_UNPOWERED_CARD: -2146434969;
  /** 0x80100068 (PC/SC): Another program reset the card during the operation. Run the operation again. */
  readonly SCARD_W_RESET_CARD: -2146434968;
  /** 0x80100069 (PC/SC): The card was taken out during the operation. Let the cardholder leave the card in until the result; pass bCheckCard true to prompt. */
  readonly SCARD_W_REMOVED_CARD: -2146434967;
}
// END result codes

export type ResultCodeName = keyof ResultCodes;

/** A row of the result code table (docs/result-codes.md); it reads as one line in a log. */
export interface ResultCodeRow {
  /** The code as a signed 32-bit value, as the operations return it. */
  readonly code: number;
  /** The code in hex, as "0x8011000E". */
  readonly hex: string;
  /** Its name, or "" for a code in no row (then described by its family). */
  readonly name: ResultCodeName | "";
  /** Who makes it: "component", or the platform service it is passed on from. */
  readonly source: string;
  /** True for the codes that say the cardholder cancelled. */
  readonly cancel: boolean;
  /** GetErrMsg's cardholder text, or "" where GetErrMsg gives the system's text. */
  readonly message: string;
  /** When a member gives it. */
  readonly when: string;
  /** What the bank's developer should look at. */
  readonly check: string;
  toString(): string;
}

/** The component object: the IVorn members under their own names. */
export interface Vorn {
  // <generated from src/com/kolvane.idl.in: do not edit>
  /**
   * One whole card transaction without Login: reader choice, PIN, the card's accounts, the
   * cardholder's confirmation and choice of source account, the PIN again, then the card's
   * serial and TAC, handed back encrypted. Resolves to the result code (0 success, see
   * Kolvane.ResultCode). Empties PCode, Issuer, Comment, OutAxno, TrancNo, TAC and TACMAC first;
   * on success all seven are set, on a failure those set before it stay (docs/page-library.md).
   * @param bsPCode1 processing code used when bsToBankNo's first 3 characters are the card's
   *   bank code (Issuer's first 3), at least 3 characters
   * @param bsPCode2 processing code used for any other bank, at least 3 characters; with both
   *   codes "2568" the GenTAC values reach the card untrimmed
   * @param bsGenTAC the fields the card signs, "1:PCode;2:OutAcno;3:100000;": each field
   *   [N:]VALUE; with N its number from 1; PCode becomes the chosen processing code, OutAcno
   *   the chosen account (both must occur); the confirmation text names field N as TACN
   * @param bsUserConirmData the confirmation rows LABEL:VALUE:CODE; ("Amount:TAC3:N;"): VALUE
   *   a field TACN, OutBankID (the card's bank code) or text; CODE N shows an amount (without
   *   a "." the last two digits are cents), S the text as it is; must not be empty
   * @param bsToBankNo the destination bank; its first 3 characters choose the processing code
   * @param bsSessionKey the session key the bank's server wrapped under the master key (48 hex)
   * @param bCheckCard true: a card already in the reader is used at once; false: the cardholder
   *   must take the card out and put it back first (the notice). The reverse of Login's.
   */
  GenerateTAC(bsPCode1: string, bsPCode2: string, bsGenTAC: string, bsUserConirmData: string,
              bsToBankNo: string, bsSessionKey: string, bCheckCard: boolean): Promise<number>;
  /**
   * The card's bank code (3 characters) followed by "00000"; "00000" until an account read
   * (GenerateTAC, Transact), so also after Login.
   */
  readonly Issuer: string;
  /** The account record's comment item, as hex; set by GenerateTAC and Transact. */
  readonly Comment: string;
  /** The source account the cardholder chose in the confirmation (what replaced OutAcno). */
  readonly OutAxno: string;
  /**
   * The card's transaction serial, encrypted under the session key (CBC, the master key's
   * first half as IV), upper-case hex; open it on the server with TAC and TACMAC.
   */
  readonly TrancNo: string;
  /** The card's TAC, encrypted under the session key as TrancNo is, upper-case hex. */
  readonly TAC: string;
  /**
   * The same TAC encrypted under the session key in ECB, upper-case hex: the server checks
   * that both TACs agree.
   */
  readonly TACMAC: string;
  /** The processing code chosen: bsPCode1 when bsToBankNo is the card's bank, else bsPCode2. */
  readonly PCode: string;
  /** The last operation's result code (signed), as the operation resolved to. */
  readonly ErrCode: number;
  /**
   * The cardholder's text for a result code: the component's own in Traditional Chinese, the
   * system's text for the others (in the host's language, with its line break), "" for a code
   * without one (0x8011000D, 0x8011000E). For logs use Kolvane.describe(code).
   */
  GetErrMsg(ErrCode: number): Promise<string>;
  /**
   * The colour of the confirmation's text, 0x00BBGGRR (default 0x000066FF, #FF6600), used by
   * the next GenerateTAC or Transact.
   */
  FontColor: number;
  /** Sets FontColor and resolves once the component has it (assigning FontColor does not wait). */
  setFontColor(newVal: number): Promise<void>;
  /**
   * The SHA-1 of the PC/SC library file the component binds, as 40 upper-case hex digits in
   * value, with retval true; value null and retval false (ErrCode the reason) when it cannot
   * be read. Needs no card.
   */
  DigestWinSCard(): Promise<{ value: string | null; retval: boolean }>;
  /**
   * Opens a login session for one Transact: reader choice, the card connected, the PIN
   * verified, the card's record kept. Resolves to the result code. Empties PCode, Issuer,
   * Comment, OutAxno, TrancNo, TAC and TACMAC and sets none of them: after it Issuer reads
   * "00000". The session stays until Transact, the next Login or GenerateTAC, or release.
   * @param bsSessionKey the wrapped session key (48 hex); Transact must be given the same text
   * @param bCheckCard true: the cardholder must take the card out and put it back (the prompt)
   *   even when it is in the reader; false: a card in the reader is used at once
   */
  Login(bsSessionKey: string, bCheckCard: boolean): Promise<number>;
  /**
   * The transaction of GenerateTAC on Login's session: no reader choice and no first PIN;
   * the card must be Login's and bsSessionKey Login's text. Resolves to the result code.
   * Sets PCode, Issuer, Comment, OutAxno, TrancNo, TAC and TACMAC as GenerateTAC does, but
   * empties none first: those it does not reach keep their values. Ends the session whatever
   * the outcome, but for RC_PCODE_LENGTH (checked first; the session stays for a retry).
   * @param bsPCode1 as GenerateTAC's
   * @param bsPCode2 as GenerateTAC's
   * @param bsGenTAC as GenerateTAC's
   * @param bsUserConirmData as GenerateTAC's
   * @param bsToBankNo as GenerateTAC's
   * @param bsSessionKey the same text Login was given, to the letter (it is not unwrapped again)
   * @param bCheckCard true: after the confirmation the cardholder must take the card out and
   *   put it back (the prompt); false: no re-insertion
   */
  Transact(bsPCode1: string, bsPCode2: string, bsGenTAC: string, bsUserConirmData: string,
           bsToBankNo: string, bsSessionKey: string, bCheckCard: boolean): Promise<number>;
  // </generated>
  /** Ends the object; later calls reject with code "released". */
  release(): Promise<void>;
}

export interface KolvaneApi {
  readonly errorCodes: Readonly<Record<KolvaneErrorCode, string>>;
  /** The result codes by name: `rc === Kolvane.ResultCode.RC_PIN_CANCELLED`. */
  readonly ResultCode: Readonly<ResultCodes>;
  /** The table's row of a code, signed or unsigned (for logs; the cardholder's text stays
   *  GetErrMsg's). Throws a TypeError for a value that is not a 32-bit integer. */
  describe(code: number): ResultCodeRow;
  /** True when the code says the cardholder cancelled (reader, PIN or confirmation). */
  isCancel(code: number): boolean;
  create(): Promise<Vorn>;
  status(): Promise<{ extension: string; host: string }>;
}

export declare const Kolvane: KolvaneApi;
export default Kolvane;

declare global {
  // eslint-disable-next-line no-var
  var Kolvane: KolvaneApi;
}
