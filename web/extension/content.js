// The bridge between a page and the extension. It takes only messages that this page's own window
// posted with the component's tag, copies the fields it knows into a fresh message (nothing else
// the page wrote travels on, least of all an origin) and posts the answers back the same way.
"use strict";

(() => {
  const api = globalThis.browser ?? globalThis.chrome;
  const TAG = "kolvane.vorn";
  const channels = new Map(); // the page's object channel -> { port, waiting: Set of seq }

  // The answers go to this same window only, so no origin needs naming.
  function answer(body) {
    window.postMessage({ tag: TAG, to: "page", ...body }, "*");
  }

  function failure(code, message) {
    return { error: { code, message } };
  }

  // Only what a port can carry as JSON: a page's arguments are strings, numbers, booleans, null.
  function plainArgs(args) {
    if (args === undefined) return undefined;
    if (!Array.isArray(args)) return null;
    const copy = [];
    for (const a of args) {
      if (a === null || a === undefined) copy.push(null);
      else if (["string", "number", "boolean"].includes(typeof a)) copy.push(a);
      else return null;
    }
    return copy;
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
