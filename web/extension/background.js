// The extension's side of the bridge: one native port to kolvane-host per page object.
//
// The origins handed to the host are the ones the browser reports for the calling frame and for
// the page on top of it, never a value the page sent. Only frames that are, with every frame
// above them, https pages or http pages served from this machine (for development) ever reach
// the host; the host's allowed_origins list decides among those. What one tab can start is
// bounded: its creates start one at a time, and it holds at most MAX_TAB_OBJECTS objects.
"use strict";

const api = globalThis.browser ?? globalThis.chrome;
const HOST_NAME = "kolvane.vorn";
const OBJECT_PORT = "kolvane.object";
const STATUS_PORT = "kolvane.status";
const LOOPBACK_HOSTS = ["127.0.0.1", "localhost", "[::1]"];
const MAX_TAB_OBJECTS = 8;
// Deeper than any page nests its frames; a longer chain is refused.
const MAX_FRAME_DEPTH = 32;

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

function urlOrigin(url) {
  try {
    return new URL(url).origin;
  } catch {
    return "null";
  }
}

// The calling frame's origin and its top-level page's, as the browser reports the frame and its
// ancestors; null unless the frame and every frame above it may ask the host (a frame without a
// web origin of its own, such as about:blank, refuses what it holds). A frame whose document
// changed since it sent the message is refused too.
async function frameOrigins(sender) {
  const origin = senderOrigin(sender);
  if (!mayAskHost(origin)) return null;
  if (sender.frameId === 0) return { origin, top: origin };
  const tabId = sender.tab?.id;
  if (!Number.isInteger(tabId) || !Number.isInteger(sender.frameId)) return null;
  let frames;
  try {
    frames = await api.webNavigation.getAllFrames({ tabId });
  } catch {
    return null;
  }
  const byId = new Map((frames ?? []).map((f) => [f.frameId, f]));
  const own = byId.get(sender.frameId);
  if (!own || (sender.documentId && own.documentId && own.documentId !== sender.documentId)) return null;
  let top = origin;
  for (let parent = own.parentFrameId, depth = 0; parent !== -1; ++depth) {
    const frame = byId.get(parent);
    if (!frame || depth >= MAX_FRAME_DEPTH) return null;
    top = urlOrigin(frame.url);
    if (!mayAskHost(top)) return null;
    parent = frame.parentFrameId;
  }
  return { origin, top };
}

// What one tab has started: its live objects, and the chain its host starts wait in.
class TabGate {
  static #tabs = new Map();

  static of(sender) {
    const key = sender?.tab?.id ?? "no tab";
    let gate = TabGate.#tabs.get(key);
    if (!gate) {
      gate = new TabGate(key);
      TabGate.#tabs.set(key, gate);
    }
    return gate;
  }

  constructor(key) {
    this.key = key;
    this.live = new Set();
    this.waiting = 0;
    this.chain = Promise.resolve();
  }

  // Runs `start` once every earlier start of the tab has had its answer.
  serialize(start) {
    ++this.waiting;
    const run = this.chain.then(start);
    this.chain = run.catch(() => {}).finally(() => {
      --this.waiting;
      this.forgetIfIdle();
    });
    return run;
  }

  leave(object) {
    this.live.delete(object);
    this.forgetIfIdle();
  }

  forgetIfIdle() {
    if (this.waiting === 0 && this.live.size === 0) TabGate.#tabs.delete(this.key);
  }
}

// Why a native port closed: Chromium says it in runtime.lastError, Firefox in port.error.
function disconnectReason(port) {
  const lastError = api.runtime.lastError;
  return lastError?.message ?? port.error?.message ?? "the host ended";
}

// A port to the host with one request on it at a time, each under an id of its own; the others
// wait their turn here. The host serves requests one at a time anyway, and so a reply can only
// be the one in flight's: even an error without an id (about a request the host could not read)
// is never given to another call.
class HostLink {
  constructor(onGone) {
    this.waiting = []; // { body, resolve }, in order
    this.inFlight = null; // { id, resolve }
    this.nextId = 1;
    this.answered = false;
    this.port = api.runtime.connectNative(HOST_NAME);
    this.port.onMessage.addListener((reply) => this.received(reply));
    this.port.onDisconnect.addListener((port) => {
      const message = disconnectReason(port);
      const gone = failure(this.answered ? "host-exited" : "host-missing", message);
      this.port = null;
      const unanswered = [this.inFlight, ...this.waiting].filter(Boolean);
      this.inFlight = null;
      this.waiting = [];
      for (const { resolve } of unanswered) resolve(gone);
      onGone?.(gone);
    });
  }

  // Resolves with the host's reply, or with host-missing / host-exited when the port closes.
  request(body) {
    if (!this.port) return Promise.resolve(failure("host-exited", "the host ended"));
    return new Promise((resolve) => {
      this.waiting.push({ body, resolve });
      this.sendNext();
    });
  }

  sendNext() {
    if (this.inFlight || !this.port || this.waiting.length === 0) return;
    const { body, resolve } = this.waiting.shift();
    this.inFlight = { id: this.nextId++, resolve };
    this.port.postMessage({ id: this.inFlight.id, ...body });
  }

  received(reply) {
    this.answered = true;
    if (!reply || typeof reply !== "object" || !this.inFlight) return;
    if (reply.id !== this.inFlight.id && reply.id !== null) return;
    const { resolve } = this.inFlight;
    this.inFlight = null;
    resolve(reply);
    this.sendNext();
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
    this.gate = null; // the tab's, from the create on (a gate is forgotten only when idle)
    this.host = null;
    this.object = null;
    this.starting = false;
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
    if (this.host || this.starting) return failure("bad-request", "this port has its object already");
    this.starting = true;
    this.gate = TabGate.of(this.page.sender);
    return this.gate.serialize(() => this.start());
  }

  async start() {
    if (this.closed) return failure("host-exited", "the page went away");
    const origins = await frameOrigins(this.page.sender);
    if (!origins) return refusal(this.origin);
    if (this.closed) return failure("host-exited", "the page went away");
    if (this.gate.live.size >= MAX_TAB_OBJECTS)
      return failure("too-many-objects", `a tab holds at most ${MAX_TAB_OBJECTS} objects; release one first`);
    this.gate.live.add(this);
    try {
      this.host = new HostLink((gone) => {
        this.object = null;
        this.gate.leave(this);
        if (!this.closed) this.page.postMessage({ gone: true, ...gone });
      });
    } catch (e) {
      this.gate.leave(this);
      return failure("host-missing", String(e?.message ?? e));
    }
    const reply = await this.host.request({ call: "create", origin: origins.origin, top_origin: origins.top });
    if (Number.isSafeInteger(reply.object)) {
      this.object = reply.object;
    } else {
      // A refused create leaves no host behind: closing the port ends it.
      this.host?.close();
      this.host = null;
      this.gate.leave(this);
    }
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
    this.gate?.leave(this);
  }
}

// The versions, for a page that may create the object (the host's own check included, before
// anything else), so that other sites learn nothing about what is installed beyond the extension
// itself. It starts a host as a create does, in the same turn of the tab.
async function status(sender) {
  const origins = await frameOrigins(sender);
  if (!origins) return refusal(senderOrigin(sender));
  let host;
  try {
    host = new HostLink();
  } catch (e) {
    return failure("host-missing", String(e?.message ?? e));
  }
  try {
    const created = await host.request({ call: "create", origin: origins.origin, top_origin: origins.top });
    if (created.error) return created;
    const version = await host.request({ call: "version" });
    if (version.error) return version;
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
      const reply = await TabGate.of(port.sender).serialize(() => status(port.sender));
      if (!closed) port.postMessage({ seq: message.seq, ...reply });
    });
  } else {
    port.disconnect();
  }
});
