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

  const TEXT_PROPERTIES = ["Issuer", "Comment", "OutAxno", "TrancNo", "TAC", "TACMAC", "PCode"];

  // One component object: the IVorn members under their own names.
  class Vorn {
    #channel;
    #properties = {
      Issuer: "00000",
      Comment: "",
      OutAxno: "",
      TrancNo: "",
      TAC: "",
      TACMAC: "",
      PCode: "",
      ErrCode: 0,
      FontColor: 0x000066ff,
    };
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
          for (const name of TEXT_PROPERTIES)
            if (typeof reply.properties[name] === "string")
              this.#properties[name] = reply.properties[name];
          for (const name of ["ErrCode", "FontColor"])
            if (Number.isInteger(reply.properties[name]))
              this.#properties[name] = signed(reply.properties[name]);
        }
        const hresult = signed(reply.hresult);
        if (hresult < 0)
          throw kolvaneError("hresult", `${member} failed with ${hex(hresult)}`, hresult);
        return reply;
      });
    }

    async #operation(member, args) {
      return (await this.#call(member, args)).value;
    }

    GenerateTAC(bsPCode1, bsPCode2, bsGenTAC, bsUserConirmData, bsToBankNo, bsSessionKey, bCheckCard) {
      return this.#operation("GenerateTAC", [
        bsPCode1, bsPCode2, bsGenTAC, bsUserConirmData, bsToBankNo, bsSessionKey, bCheckCard,
      ]);
    }

    Transact(bsPCode1, bsPCode2, bsGenTAC, bsUserConirmData, bsToBankNo, bsSessionKey, bCheckCard) {
      return this.#operation("Transact", [
        bsPCode1, bsPCode2, bsGenTAC, bsUserConirmData, bsToBankNo, bsSessionKey, bCheckCard,
      ]);
    }

    Login(bsSessionKey, bCheckCard) {
      return this.#operation("Login", [bsSessionKey, bCheckCard]);
    }

    GetErrMsg(errCode) {
      return this.#operation("GetErrMsg", [errCode]);
    }

    async DigestWinSCard() {
      const reply = await this.#call("DigestWinSCard", []);
      return { value: reply.out ?? null, retval: reply.value === true };
    }

    get Issuer() { return this.#properties.Issuer; }
    get Comment() { return this.#properties.Comment; }
    get OutAxno() { return this.#properties.OutAxno; }
    get TrancNo() { return this.#properties.TrancNo; }
    get TAC() { return this.#properties.TAC; }
    get TACMAC() { return this.#properties.TACMAC; }
    get PCode() { return this.#properties.PCode; }
    get ErrCode() { return this.#properties.ErrCode; }
    get FontColor() { return this.#properties.FontColor; }

    // Assigning sends the colour on without waiting; a failure shows in the next call's queue
    // only as far as the host refused it (the value is checked here first).
    set FontColor(color) {
      this.setFontColor(color).catch(() => {});
    }

    setFontColor(color) {
      if (!Number.isInteger(color) || color < -0x80000000 || color > 0xffffffff)
        return Promise.reject(new TypeError("FontColor is a 32-bit integer"));
      this.#properties.FontColor = signed(color);
      return this.#call("FontColor", [color]).then(() => undefined);
    }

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
