// Kolvane page library: the chip-card component's object for a bank's web page.
//
//   <script src="kolvane.js"></script>            then the global Kolvane
//   import { Kolvane } from "./kolvane.mjs";      as an ES module
//
//   const vorn = await Kolvane.create();
//   const result = await vorn.GenerateTAC(pCode1, pCode2, genTac, confirmData, toBank, key, true);
//   if (result === 0) send(vorn.TrancNo, vorn.TAC, vorn.TACMAC);
//   else show(await vorn.GetErrMsg(result));
//
// The page speaks to the Kolvane extension with window.postMessage; the extension starts the
// native host for each object. Every promise that fails rejects with an Error whose `code` names
// the cause (Kolvane.errorCodes); a member whose HRESULT is a failure rejects with code "hresult"
// and `number`, the HRESULT as a signed 32-bit value.
(function (global) {
  "use strict";

  const TAG = "kolvane.vorn";
  const EXTENSION_WAIT_MS = 1000;
  // The component reads no frame (message) over 1 MiB; a call that would make one (or one so
  // large that the browser would drop it unanswered) is refused before anything is sent.
  const MAX_FRAME = 1024 * 1024;

  const errorCodes = Object.freeze({
    "extension-missing": "the Kolvane extension is not installed or not enabled",
    "host-missing": "the Kolvane component (kolvane-host) is not installed or not registered",
    "host-exited": "the Kolvane component ended during the call",
    "origin-not-allowed": "this site may not use the chip-card component",
    "settings-invalid": "the component's settings cannot be read",
    released: "the object was released",
    hresult: "the member failed; `number` holds its HRESULT",
    busy: "the component is busy with another call",
    "too-many-objects": "this tab holds as many objects as it may: release one first",
    "malformed-json": "the component could not read a request",
    "bad-request": "the component refused a request",
    "frame-too-large": "the call's arguments are too large for the component (1 MiB at most)",
    "unknown-call": "the component does not know the call",
    "unknown-member": "the object has no such member",
    "unknown-object": "the object does not exist",
    "bad-arguments": "the arguments do not fit the member",
  });

  function kolvaneError(code, message, number) {
    const error = new Error(message || errorCodes[code] || code);
    error.name = "KolvaneError";
    error.code = code;
    if (number !== undefined) error.number = number;
    return error;
  }

  function fromReply(reply) {
    const e = reply.error || {};
    return kolvaneError(String(e.code || "bad-request"), e.message);
  }

  const waiting = new Map(); // seq -> resolve
  const channels = new Map(); // channel -> the object's end
  let nextSeq = 1;
  let nextChannel = 1;

  global.addEventListener("message", (event) => {
    if (event.source !== global) return;
    const data = event.data;
    if (!data || typeof data !== "object" || data.tag !== TAG || data.to !== "page") return;
    if (data.gone) {
      const end = channels.get(data.channel);
      if (end) end(data);
      return;
    }
    const resolve = waiting.get(data.seq);
    if (!resolve) return;
    waiting.delete(data.seq);
    resolve(data);
  });

  // Resolves with the extension's answer; with `limitMs`, null when none comes in time.
  function post(body, limitMs) {
    const seq = nextSeq++;
    return new Promise((resolve) => {
      waiting.set(seq, resolve);
      if (limitMs !== undefined) {
        setTimeout(() => {
          if (waiting.delete(seq)) resolve(null);
        }, limitMs);
      }
      global.postMessage({ ...body, tag: TAG, to: "extension", seq }, "*");
    });
  }

  async function reachExtension() {
    const answer = await post({ type: "ping" }, EXTENSION_WAIT_MS);
    if (!answer) throw kolvaneError("extension-missing");
    return answer;
  }

  // Whether the call's frame would be over MAX_FRAME, by the bytes it takes at least: a UTF-16
  // unit is a byte or more in UTF-8, and a text short enough is measured as the frame carries it.
  function tooLarge(member, args) {
    const units = args.reduce((n, a) => n + (typeof a === "string" ? a.length : 0), member.length);
    if (units > MAX_FRAME) return true;
    let text;
    try {
      text = JSON.stringify({ call: member, args });
    } catch {
      return false; // not plain data: the extension refuses it
    }
    return new TextEncoder().encode(text).length > MAX_FRAME;
  }

  function signed(n) {
    return n | 0;
  }

  function hex(n) {
    return "0x" + (n >>> 0).toString(16).toUpperCase().padStart(8, "0");
  }

  // What a new object's properties hold before its first call, where the component starts from
  // something other than the empty text or zero.
  const INITIAL_PROPERTIES = Object.freeze({ Issuer: "00000", FontColor: 0x000066ff });

  // BEGIN result codes, generated from src/base/result_code_list.h (`cmake --build BUILD --target update-result-codes` writes this anew).
  // [name, value, source, cancel, GetErrMsg's text, when, what to check]
  const RESULT_CODES = [
    ["RC_OK", 0x00000000, "component", false, "",
     "The operation succeeded: TrancNo, TAC and TACMAC (GenerateTAC, Transact) are filled.",
     "Send TrancNo, TAC and TACMAC to the server and open them there; the TACs must agree."],
    ["RC_PCODE_LENGTH", 0x80110001, "component", false, "PCode 長度錯誤，資料長度大於 3",
     "GenerateTAC, Transact: bsPCode1 or bsPCode2 has fewer than 3 characters.",
     "Pass both processing codes with at least 3 characters each (\"0001\", \"0002\")."],
    ["RC_SMARTCARD_RESOURCE", 0x80110002, "component", false, "建立智慧卡資源錯誤",
     "No operation gives it; GetErrMsg has its text for pages that pass it on.",
     "Nothing: a page that shows it made it up itself."],
    ["RC_GENTAC_NO_PCODE", 0x80110003, "component", false, "GenTAC字串中無法找到PCode字串",
     "GenerateTAC, Transact: bsGenTAC has no PCode placeholder.",
     "Put the value PCode in one field of bsGenTAC, as in \"1:PCode;2:OutAcno;3:100000;\"."],
    ["RC_GENTAC_NO_OUTACNO", 0x80110004, "component", false, "GenTAC字串中無法找到OutAcno字串",
     "GenerateTAC, Transact: bsGenTAC has no OutAcno placeholder.",
     "Put the value OutAcno in one field of bsGenTAC; the card's account takes its place."],
    ["RC_GENTAC_FORMAT", 0x80110005, "component", false, "GenTAC 字串格式錯誤",
     "GenerateTAC, Transact: bsGenTAC breaks the KEY:VALUE; field format.",
     "Check it with `kolvane gentac fields TEXT`: every field is KEY:VALUE and ends with ';'."],
    ["RC_READER_CANCELLED", 0x80110006, "component", true, "用戶取消選擇讀卡機",
     "No reader was chosen, none is attached, the reader list failed, or a card prompt was cancelled.",
     "A cancel: let the cardholder try again. With no reader attached, `kolvane doctor` says so."],
    ["RC_SELECT_MF_FAILED", 0x80110007, "component", false, "選擇 MASTER FILE 失敗",
     "The card refused SELECT of its financial application (a status other than 9000).",
     "The card is not a financial chip card, or is inserted the wrong way round."],
    ["RC_PIN_VERIFY_FAILED", 0x80110008, "component", false, "用戶密碼驗證失敗",
     "The card refused the PIN.",
     "The cardholder mistyped the PIN; the card counts the tries."],
    ["RC_ACCOUNT_READ_FAILED", 0x80110009, "component", false, "無法取得金融卡帳號資料",
     "GenerateTAC, Transact: the card's account record could not be read or holds no account.",
     "The card has no account for this service; try another card."],
    ["RC_USER_DATA_FAILED", 0x8011000A, "component", false, "無法設定用戶資料",
     "GenerateTAC, Transact: bsUserConirmData is empty.",
     "Pass the confirmation text, as in \"轉帳金額:TAC3:N;轉出銀行:OutBankID:S;\"."],
    ["RC_CONFIRM_CANCELLED", 0x8011000B, "component", true, "用戶取消確認資料",
     "The cardholder closed the confirmation dialog without confirming.",
     "A cancel: let the cardholder try again."],
    ["RC_TAC_FAILED", 0x8011000C, "component", false, "交易序號及TAC值產生失敗",
     "The card did not compute the TAC (its status was not 9000, or the command failed; a box with the system's text came first).",
     "The card was pulled or stopped answering during the TAC command; run the operation again."],
    ["RC_SESSION_KEY_FORMAT", 0x8011000D, "component", false, "",
     "Login, GenerateTAC: bsSessionKey is missing, of odd length, over 520 digits or not hex.",
     "Pass the wrapped key as the server made it: 48 hex digits, no spaces, no 0x."],
    ["RC_SESSION_KEY_LENGTH", 0x8011000E, "component", false, "",
     "Login, GenerateTAC: the session key does not unwrap (bad padding, or not 16 bytes); then also every encryption until a key unwraps.",
     "Most often the server's and the client's master keys differ; else the key was not made with makeSessionKey (two-key 3DES CBC, zero IV, PKCS#5 over 16 bytes)."],
    ["RC_PIN_CANCELLED", 0x8011000F, "component", true, "用戶取消密碼驗證",
     "The cardholder cancelled PIN entry.",
     "A cancel: let the cardholder try again."],
    ["RC_NOT_LOGIN_CARD", 0x80110010, "component", false, "非登入時所使用卡片",
     "Transact: the card in the reader is not the one used at Login.",
     "The cardholder swapped cards; run Login again with the card to pay with."],
    ["RC_NOT_LOGIN_SESSION", 0x80110011, "component", false, "非登入時所使用Session",
     "Transact: bsSessionKey is not the text given to Login.",
     "Pass Transact the same wrapped key, to the letter, that Login was given."],
    ["ERROR_INVALID_PARAMETER", 0x00000057, "Win32", false, "",
     "A card command or encryption got more data than it takes (a card answer over 255 bytes).",
     "The card's answer is malformed; try another card."],
    ["ERROR_MOD_NOT_FOUND", 0x0000007E, "Win32", false, "",
     "Login, GenerateTAC: the PC/SC library cannot be loaded.",
     "Install pcscd and libpcsclite1, or fix pcsc_library; `kolvane doctor` says which."],
    ["ERROR_PROC_NOT_FOUND", 0x0000007F, "Win32", false, "",
     "Login, GenerateTAC: the PC/SC library lacks an entry point.",
     "pcsc_library names a library that is not a PC/SC library."],
    ["NTE_BAD_DATA", 0x80090005, "CryptoAPI", false, "",
     "`kolvane decrypt`: the ciphertext does not decrypt (padding, or not whole 8-byte blocks).",
     "Decrypt with the session key of this transaction, TACMAC with --ecb."],
    ["NTE_NO_KEY", 0x8009000D, "CryptoAPI", false, "",
     "Login, GenerateTAC: the component has no master key to unwrap the session key with.",
     "Set master_key (MasterKey on Windows); `kolvane doctor` checks it."],
    ["NTE_FAIL", 0x80090020, "CryptoAPI", false, "",
     "The cipher library could not be loaded or failed.",
     "Install libssl3 (libcrypto); on Windows the Enhanced provider must be there."],
    ["E_UNEXPECTED", 0x8000FFFF, "component", false, "",
     "An operation's card sequence failed in a way no other code names.",
     "Report it with the host's standard error; it is a fault of the component."],
    ["RPC_E_CALL_REJECTED", 0x80010001, "COM", false, "",
     "Windows DLL, as the member's HRESULT: a card operation was called while one runs on the same object.",
     "Wait for each operation's result before the next (the page library queues its calls)."],
    ["E_ACCESSDENIED", 0x80070005, "COM", false, "",
     "Windows DLL, as every member's HRESULT: the page's origin is not in AllowedOrigins.",
     "List the page's origin (https://host[:port]) in AllowedOrigins."],
    ["E_OUTOFMEMORY", 0x8007000E, "component", false, "",
     "The operation ran out of memory.",
     "The machine is short of memory."],
    ["SCARD_F_INTERNAL_ERROR", 0x80100001, "PC/SC", false, "",
     "A PC/SC call failed inside the library.",
     "Restart pcscd; see its log."],
    ["SCARD_E_INVALID_HANDLE", 0x80100003, "PC/SC", false, "",
     "Transact without a Login before it on the same object (each Transact ends the login).",
     "Call Login, then one Transact, on the same object."],
    ["SCARD_E_UNKNOWN_READER", 0x80100009, "PC/SC", false, "",
     "The chosen reader went away before the card was connected.",
     "The reader was unplugged; plug it in and try again."],
    ["SCARD_E_TIMEOUT", 0x8010000A, "PC/SC", false, "",
     "A card command got no answer within 15 s.",
     "The card or reader stopped answering."],
    ["SCARD_E_SHARING_VIOLATION", 0x8010000B, "PC/SC", false, "",
     "Another program holds the card exclusively.",
     "Close the other program that uses the card (another tab's operation included)."],
    ["SCARD_E_NO_SMARTCARD", 0x8010000C, "PC/SC", false, "",
     "No card is in the reader.",
     "Insert the card and run the operation again (Login and GenerateTAC prompt for one)."],
    ["SCARD_E_PROTO_MISMATCH", 0x8010000F, "PC/SC", false, "",
     "The card speaks neither T=0 nor T=1.",
     "The card is not a financial chip card."],
    ["SCARD_E_NOT_TRANSACTED", 0x80100016, "PC/SC", false, "",
     "A card command got an answer without its status bytes.",
     "The card or reader is faulty; try again."],
    ["SCARD_E_READER_UNAVAILABLE", 0x80100017, "PC/SC", false, "",
     "The reader cannot be used now.",
     "Re-plug the reader."],
    ["SCARD_E_NO_SERVICE", 0x8010001D, "PC/SC", false, "",
     "Login, GenerateTAC, as the member's HRESULT (a rejection with code \"hresult\"): pcscd is not running.",
     "Start pcscd (systemctl start pcscd.socket); `kolvane doctor` checks it."],
    ["SCARD_E_SERVICE_STOPPED", 0x8010001E, "PC/SC", false, "",
     "pcscd stopped during the operation.",
     "Start pcscd again and retry."],
    ["SCARD_E_INSUFFICIENT_BUFFER", 0x80100008, "PC/SC", false, "",
     "A card answer was longer than the command allows.",
     "The card's answer is malformed."],
    ["SCARD_W_UNRESPONSIVE_CARD", 0x80100066, "PC/SC", false, "",
     "The card does not answer its reset.",
     "Clean the card's contacts or try another card."],
    ["SCARD_W_UNPOWERED_CARD", 0x80100067, "PC/SC", false, "",
     "The card has no power.",
     "Take the card out and put it back."],
    ["SCARD_W_RESET_CARD", 0x80100068, "PC/SC", false, "",
     "Another program reset the card during the operation.",
     "Run the operation again."],
    ["SCARD_W_REMOVED_CARD", 0x80100069, "PC/SC", false, "",
     "The card was taken out during the operation.",
     "Let the cardholder leave the card in until the result; pass bCheckCard true to prompt."],
  ];
  // [mask, value, source, when, what to check]: the first match describes a code in no row
  const RESULT_CODE_FAMILIES = [
    [0xFFFF0000, 0x80100000, "PC/SC",
     "A PC/SC code passed on from the card path.",
     "See pcsclite's list of SCARD_ codes; `kolvane doctor` checks readers and cards."],
    [0xFFFF0000, 0x80090000, "CryptoAPI",
     "A CryptoAPI code passed on from the cipher.",
     "Check master_key and the session key's wrapping."],
    [0xFFFF0000, 0x00000000, "Win32",
     "A Win32 error code passed on.",
     "The host's standard error names the failing call."],
    [0x00000000, 0x00000000, "unknown",
     "Not a code the component gives.",
     "Check that the value is a member's result."],
  ];
  // END result codes

  // Kolvane.describe's rows read as one line in a log.
  const resultRow = {
    toString() {
      return `${this.hex} ${this.name || "(unlisted)"} (${this.source}): ${this.when} ${this.check}`;
    },
  };
  function row(value, name, source, cancel, message, when, check) {
    const fields = { code: signed(value), hex: hex(value), name, source, cancel, message, when, check };
    return Object.freeze(Object.assign(Object.create(resultRow), fields));
  }
  const resultRows = new Map(
    RESULT_CODES.map(([name, value, ...rest]) => [value >>> 0, row(value, name, ...rest)]),
  );
  const ResultCode = Object.freeze(
    Object.fromEntries(RESULT_CODES.map(([name, value]) => [name, signed(value)])),
  );

  // The row of a code (signed or unsigned); a code in no row gets its family's.
  function describe(code) {
    if (!Number.isInteger(code) || code < -0x80000000 || code > 0xffffffff)
      throw new TypeError(`a result code is a 32-bit integer, not ${String(code)}`);
    const value = code >>> 0;
    const listed = resultRows.get(value);
    if (listed) return listed;
    const [, , source, when, check] = RESULT_CODE_FAMILIES.find(
      ([mask, base]) => ((value & mask) >>> 0) === base,
    );
    return row(value, "", source, false, "", when, check);
  }

  function isCancel(code) {
    return describe(code).cancel;
  }

  const TEXT_PROPERTIES = ["Issuer", "Comment", "OutAxno", "TrancNo", "TAC", "TACMAC", "PCode"];

  // One component object: the IVorn members under their own names.
  class Vorn {
    #channel;
    #properties = Object.fromEntries(
      Object.entries(Vorn.#propertyTypes).map(([name, type]) => [
        name,
        INITIAL_PROPERTIES[name] ?? (type === "string" ? "" : 0),
      ]),
    );
    #queue = Promise.resolve();
    #released = false;
    #ended = null; // set when the extension or the host went away: every later call rejects

    constructor(channel) {
      this.#channel = channel;
      channels.set(channel, (data) => {
        channels.delete(channel);
        if (!this.#ended) this.#ended = fromReply(data);
      });
    }

    // Calls run one at a time, in the order they were made.
    #run(task) {
      const result = this.#queue.then(() => {
        if (this.#ended) throw this.#ended;
        return task();
      });
      this.#queue = result.catch(() => {});
      return result;
    }

    #call(member, args) {
      if (this.#released) return Promise.reject(kolvaneError("released"));
      if (tooLarge(member, args)) return Promise.reject(kolvaneError("frame-too-large"));
      return this.#run(async () => {
        const reply = await post({ type: "call", channel: this.#channel, member, args });
        if (reply.error) throw fromReply(reply);
        if (reply.properties && typeof reply.properties === "object") {
          for (const [name, type] of Object.entries(Vorn.#propertyTypes)) {
            const value = reply.properties[name];
            if (type === "string" && typeof value === "string") this.#properties[name] = value;
            if (type === "number" && Number.isInteger(value)) this.#properties[name] = signed(value);
          }
        }
        const hresult = signed(reply.hresult);
        if (hresult < 0)
          throw kolvaneError("hresult", `${member} failed with ${describe(hresult)}`, hresult);
        return reply;
      });
    }

    async #operation(member, args) {
      return (await this.#call(member, args)).value;
    }

    // Assigning a settable property sends the value on without waiting; a failure shows in the
    // next call's queue only as far as the host refused it (the value is checked here first).
    #assign(member, value) {
      this.#put(member, value).catch(() => {});
    }

    #put(member, value) {
      if (!Number.isInteger(value) || value < -0x80000000 || value > 0xffffffff)
        return Promise.reject(new TypeError(`${member} is a 32-bit integer`));
      this.#properties[member] = signed(value);
      return this.#call(member, [value]).then(() => undefined);
    }

    // The members, as the IDL gives them (the build target update-interface-blocks writes them).
    // <generated from src/com/kolvane.idl.in: do not edit>
    static #propertyTypes = Object.freeze({
      Issuer: "string",
      Comment: "string",
      OutAxno: "string",
      TrancNo: "string",
      TAC: "string",
      TACMAC: "string",
      PCode: "string",
      ErrCode: "number",
      FontColor: "number",
    });

    GenerateTAC(bsPCode1, bsPCode2, bsGenTAC, bsUserConirmData, bsToBankNo, bsSessionKey, bCheckCard) {
      return this.#operation("GenerateTAC", [
        bsPCode1, bsPCode2, bsGenTAC, bsUserConirmData, bsToBankNo, bsSessionKey, bCheckCard,
      ]);
    }

    get Issuer() { return this.#properties.Issuer; }
    get Comment() { return this.#properties.Comment; }
    get OutAxno() { return this.#properties.OutAxno; }
    get TrancNo() { return this.#properties.TrancNo; }
    get TAC() { return this.#properties.TAC; }
    get TACMAC() { return this.#properties.TACMAC; }
    get PCode() { return this.#properties.PCode; }
    get ErrCode() { return this.#properties.ErrCode; }

    GetErrMsg(ErrCode) {
      return this.#operation("GetErrMsg", [ErrCode]);
    }

    get FontColor() { return this.#properties.FontColor; }

    set FontColor(newVal) {
      this.#assign("FontColor", newVal);
    }

    setFontColor(newVal) {
      return this.#put("FontColor", newVal);
    }

    async DigestWinSCard() {
      const reply = await this.#call("DigestWinSCard", []);
      return { value: reply.out ?? null, retval: reply.value === true };
    }

    Login(bsSessionKey, bCheckCard) {
      return this.#operation("Login", [bsSessionKey, bCheckCard]);
    }

    Transact(bsPCode1, bsPCode2, bsGenTAC, bsUserConirmData, bsToBankNo, bsSessionKey, bCheckCard) {
      return this.#operation("Transact", [
        bsPCode1, bsPCode2, bsGenTAC, bsUserConirmData, bsToBankNo, bsSessionKey, bCheckCard,
      ]);
    }
    // </generated>

    // Ends the object: the host ends its dialogs, releases the card and exits. Calls made
    // before run first; calls made after reject with code "released".
    release() {
      if (this.#released) return Promise.resolve();
      this.#released = true;
      const done = this.#queue.then(async () => {
        if (this.#ended) return; // the host is gone already
        const reply = await post({ type: "release", channel: this.#channel });
        channels.delete(this.#channel);
        if (reply.error) throw fromReply(reply);
      });
      this.#queue = done.catch(() => {});
      return done;
    }
  }

  const Kolvane = Object.freeze({
    errorCodes,
    ResultCode,
    describe,
    isCancel,

    async create() {
      await reachExtension();
      const channel = nextChannel++;
      const reply = await post({ type: "create", channel });
      if (reply.error) throw fromReply(reply);
      return new Vorn(channel);
    },

    async status() {
      await reachExtension();
      const reply = await post({ type: "status" });
      if (reply.error) throw fromReply(reply);
      return { extension: reply.extension, host: reply.host };
    },
  });

  global.Kolvane = Kolvane;
})(globalThis);
