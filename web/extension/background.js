// The extension's side of the bridge: one native port to kolvane-host per page object.
//
// The origin handed to the host is the one the browser reports for the calling frame, never a
// value the page sent. Only https pages and http pages served from this machine (for
// development) ever reach the host; the host's allowed_origins list decides among those.
"use strict";

const api = globalThis.browser ?? globalThis.chrome;
const HOST_NAME = "kolvane.vorn";
const OBJECT_PORT = "kolvane.object";
const STATUS_PORT = "kolvane.status";
const LOOPBACK_HOSTS = ["127.0.0.1", "localhost", "[::1]"];

function failure(code, message) {
  return { error: { code, message } };
}

function senderOrigin(sender) {
  if (typeof sender?.origin === "string" && sender.origin !== "") return sender.origin;
  try {
    return new URL(sender.url).origin;
  } catch {
    return "null";
  }
}

function mayAskHost(origin) {
  let url;
  try {
    url = new URL(origin);
  } catch {
    return false;
  }
  if (url.protocol === "https:") return true;
  return url.protocol === "http:" && LOOPBACK_HOSTS.includes(url.hostname);
}

function refusal(origin) {
  return failure("origin-not-allowed", `the origin '${origin}' may not create the object`);
}

// Why a native port closed: Chromium says it in runtime.lastError, Firefox in port.error.
function disconnectReason(port) {
  const lastError = api.runtime.lastError;
  return lastError?.message ?? port.error?.message ?? "the host ended";
}

// A port to the host whose requests get their own ids; replies are matched back by id.
class HostLink {
  constructor(onGone) {
    this.pending = new Map();
    this.nextId = 1;
    this.answered = false;
    this.port = api.runtime.connectNative(HOST_NAME);
    this.port.onMessage.addListener((reply) => this.received(reply));
    this.port.onDisconnect.addListener((port) => {
      const message = disconnectReason(port);
      const gone = failure(this.answered ? "host-exited" : "host-missing", message);
      this.port = null;
      const waiting = [...this.pending.values()];
      this.pending.clear();
      for (const resolve of waiting) resolve(gone);
      onGone?.(gone);
    });
  }

  // Resolves with the host's reply, or with host-missing / host-exited when the port closes.
  request(body) {
    if (!this.port) return Promise.resolve(failure("host-exited", "the host ended"));
    const id = this.nextId++;
    return new Promise((resolve) => {
      this.pending.set(id, resolve);
      this.port.postMessage({ id, ...body });
    });
  }

  received(reply) {
    this.answered = true;
    if (!reply || typeof reply !== "object") return;
    let id = reply.id;
    // An error about an unreadable request has no id: it belongs to the oldest one waiting.
    if (!this.pending.has(id) && reply.id === null) id = this.pending.keys().next().value;
    const resolve = this.pending.get(id);
    if (!resolve) return;
    this.pending.delete(id);
    resolve(reply);
  }

  close() {
    if (this.port) this.port.disconnect();
    this.port = null;
  }
}

// What the page sees of a reply: neither the host's request id nor its object handle.
function forPage(reply) {
  const { id, object, ...rest } = reply;
  return rest;
}

// One page object: created on the page's first message, gone when its port closes (the object
// released, the page navigated away or its tab closed), which ends the host.
class PageObject {
  constructor(port) {
    this.page = port;
    this.origin = senderOrigin(port.sender);
    this.host = null;
    this.object = null;
    this.closed = false;
    port.onMessage.addListener((message) => this.fromPage(message));
    port.onDisconnect.addListener(() => this.close());
  }

  async fromPage(message) {
    if (!message || typeof message !== "object" || !Number.isSafeInteger(message.seq)) return;
    const seq = message.seq;
    let reply;
    switch (message.type) {
      case "create":
        reply = await this.create();
        break;
      case "call":
        reply = await this.call(message.member, message.args);
        break;
      case "release":
        reply = await this.release();
        break;
      default:
        reply = failure("bad-request", "unknown message type");
    }
    if (!this.closed) this.page.postMessage({ seq, ...reply });
  }

  async create() {
    if (this.host) return failure("bad-request", "this port has its object already");
    if (!mayAskHost(this.origin)) return refusal(this.origin);
    try {
      this.host = new HostLink((gone) => {
        this.object = null;
        if (!this.closed) this.page.postMessage({ gone: true, ...gone });
      });
    } catch (e) {
      return failure("host-missing", String(e?.message ?? e));
    }
    const reply = await this.host.request({ call: "create", origin: this.origin });
    if (Number.isSafeInteger(reply.object)) this.object = reply.object;
    return forPage(reply);
  }

  async call(member, args) {
    if (this.object === null) return failure("unknown-object", "the object does not exist");
    if (typeof member !== "string") return failure("bad-request", "a member name is a string");
    if (args !== undefined && !Array.isArray(args))
      return failure("bad-arguments", "the arguments are an array");
    return forPage(await this.host.request({ object: this.object, call: member, args: args ?? [] }));
  }

  async release() {
    if (this.object === null) return {};
    const reply = await this.host.request({ object: this.object, call: "release" });
    this.object = null;
    return forPage(reply);
  }

  close() {
    this.closed = true;
    this.host?.close();
    this.host = null;
    this.object = null;
  }
}

// The versions, for a page that may create the object (the host's own check included), so that
// other sites learn nothing about what is installed beyond the extension itself.
async function status(port) {
  const origin = senderOrigin(port.sender);
  if (!mayAskHost(origin)) return refusal(origin);
  let host;
  try {
    host = new HostLink();
  } catch (e) {
    return failure("host-missing", String(e?.message ?? e));
  }
  try {
    const version = await host.request({ call: "version" });
    if (version.error) return version;
    const created = await host.request({ call: "create", origin });
    if (created.error) return created;
    await host.request({ object: created.object, call: "release" });
    return { extension: api.runtime.getManifest().version, host: version.version };
  } finally {
    host.close();
  }
}

api.runtime.onConnect.addListener((port) => {
  if (port.sender?.id !== api.runtime.id) {
    port.disconnect();
    return;
  }
  if (port.name === OBJECT_PORT) {
    new PageObject(port);
  } else if (port.name === STATUS_PORT) {
    let closed = false;
    port.onDisconnect.addListener(() => (closed = true));
    port.onMessage.addListener(async (message) => {
      if (!Number.isSafeInteger(message?.seq)) return;
      const reply = await status(port);
      if (!closed) port.postMessage({ seq: message.seq, ...reply });
    });
  } else {
    port.disconnect();
  }
});
