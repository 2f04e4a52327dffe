// The bridge between a page and the extension. It takes only messages that this page's own window
// posted with the component's tag, copies the fields it knows into a fresh message (nothing else
// the page wrote travels on, least of all an origin) and posts the answers back the same way.
"use strict";

(() => {
  const api = globalThis.browser ?? globalThis.chrome;
  const TAG = "kolvane.vorn";
  // The host reads no frame over 1 MiB; a call that would make one is answered here.
  const MAX_FRAME = 1024 * 1024;
  const channels = new Map(); // the page's object channel -> { port, waiting: Set of seq }

  // The answers go to this same window only, so no origin needs naming.
  function answer(body) {
    window.postMessage({ tag: TAG, to: "page", ...body }, "*");
  }

  function failure(code, message) {
    return { error: { code, message } };
  }

  // Only what a port can carry as JSON and the host can read: a page's arguments are strings
  // (of whole characters: a lone surrogate has no UTF-8), numbers, booleans, null.
  function plainArgs(args) {
    if (args === undefined) return undefined;
    if (!Array.isArray(args)) return null;
    const copy = [];
    for (const a of args) {
      if (a === null || a === undefined) copy.push(null);
      else if (typeof a === "string" && a.isWellFormed()) copy.push(a);
      else if (["number", "boolean"].includes(typeof a)) copy.push(a);
      else return null;
    }
    return copy;
  }

  // Whether the host frame of a call would be over MAX_FRAME: its bytes at the most, as a browser
  // may write '<', '>', '&', U+2028 and U+2029 as \uXXXX. Every UTF-16 unit is a byte at least,
  // so an argument that long is too large before any text is made of it.
  function tooLarge(member, args) {
    let units = member.length;
    for (const a of args) units += typeof a === "string" ? a.length : 0;
    if (units > MAX_FRAME) return true;
    const text = JSON.stringify({ id: Number.MAX_SAFE_INTEGER, object: Number.MAX_SAFE_INTEGER, call: member, args });
    const escaped = text.match(/[<>&\u2028\u2029]/g)?.length ?? 0;
    return new TextEncoder().encode(text).length + 5 * escaped > MAX_FRAME;
  }

  function openChannel(channel) {
    const port = api.runtime.connect({ name: "kolvane.object" });
    const entry = { port, waiting: new Set() };
    channels.set(channel, entry);
    port.onMessage.addListener((message) => {
      if (message?.gone) {
        answer({ channel, gone: true, error: message.error });
        return;
      }
      if (!Number.isSafeInteger(message?.seq)) return;
      entry.waiting.delete(message.seq);
      answer({ ...message, channel });
    });
    port.onDisconnect.addListener(() => {
      channels.delete(channel);
      const gone = failure("extension-missing", "the extension went away");
      for (const seq of entry.waiting) answer({ seq, channel, ...gone });
      answer({ channel, gone: true, ...gone });
    });
    return entry;
  }

  function status(seq) {
    const port = api.runtime.connect({ name: "kolvane.status" });
    let done = false;
    port.onMessage.addListener((message) => {
      done = true;
      const { seq: ignored, ...rest } = message ?? {};
      answer({ seq, ...rest });
      port.disconnect();
    });
    port.onDisconnect.addListener(() => {
      if (!done) answer({ seq, ...failure("extension-missing", "the extension went away") });
    });
    port.postMessage({ seq: 1 });
  }

  window.addEventListener("message", (event) => {
    if (event.source !== window) return;
    const data = event.data;
    if (!data || typeof data !== "object" || data.tag !== TAG || data.to !== "extension") return;
    const seq = data.seq;
    if (!Number.isSafeInteger(seq)) return;
    const type = data.type;
    if (type === "ping") {
      answer({ seq, extension: api.runtime.getManifest().version });
      return;
    }
    if (type === "status") {
      status(seq);
      return;
    }
    const channel = data.channel;
    if (!Number.isSafeInteger(channel)) {
      answer({ seq, ...failure("bad-request", "a message names its object's channel") });
      return;
    }
    let entry = channels.get(channel);
    if (type === "create") {
      if (entry) {
        answer({ seq, channel, ...failure("bad-request", "the channel is in use") });
        return;
      }
      entry = openChannel(channel);
      entry.waiting.add(seq);
      entry.port.postMessage({ seq, type: "create" });
      return;
    }
    if (!entry) {
      answer({ seq, channel, ...failure("unknown-object", "the object does not exist") });
      return;
    }
    if (type === "call") {
      const args = plainArgs(data.args);
      if (typeof data.member !== "string" || args === null) {
        answer({ seq, channel, ...failure("bad-arguments", "a member name and plain arguments") });
        return;
      }
      if (tooLarge(data.member, args ?? [])) {
        answer({ seq, channel, ...failure("frame-too-large", "a call may make a message of at most 1 MiB") });
        return;
      }
      entry.waiting.add(seq);
      entry.port.postMessage({ seq, type: "call", member: String(data.member), args });
    } else if (type === "release") {
      entry.waiting.add(seq);
      const port = entry.port;
      port.onMessage.addListener((message) => {
        if (message?.seq !== seq) return;
        // The object is gone: closing its port ends the host.
        channels.delete(channel);
        port.disconnect();
      });
      port.postMessage({ seq, type: "release" });
    } else {
      answer({ seq, channel, ...failure("bad-request", "unknown message type") });
    }
  });
})();
