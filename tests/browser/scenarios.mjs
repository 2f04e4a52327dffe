// The browser tests' cases, the same in every browser. A driver opens pages: open(url) gives
// { evaluate(fn, arg), close() }.
import assert from "node:assert/strict";
import { hosts, waitFor } from "./harness.mjs";

const PIN = { dialog: "pin", digits: "123456" };

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Once the demo page's own status check has had its answer (it starts a host of its own).
const statusShown = (page) =>
  waitFor(() => page.evaluate(() => !document.getElementById("component").textContent.endsWith("…")),
          10000, "the page's status check answered");

// Page-side statements that define post(body): a message to the extension past the page
// library, as any page can post it, on `channel`; it resolves with the extension's answer.
const postPastLibrary = (channel) => `
  const answers = new Map();
  addEventListener("message", (e) => {
    const d = e.data;
    if (d?.tag === "kolvane.vorn" && d.to === "page" && answers.has(d.seq)) answers.get(d.seq)(d);
  });
  let seq = 100000;
  const post = (body) => new Promise((resolve) => {
    answers.set(++seq, resolve);
    postMessage({ tag: "kolvane.vorn", to: "extension", seq, channel: ${channel}, ...body }, "*");
  });`;

export function scenarios({ world, bed, bank, foreign, unlistedTls, driver }) {
  const reader = { dialog: "reader", choose: bed.reader };
  const cases = [];
  const add = (name, fn) => cases.push({ name, fn });

  add("GenerateTAC on the demo page, checked by the bank", async () => {
    world.setSteps([reader, PIN, { dialog: "confirm" }, PIN]);
    const page = await driver.open(`${bank.listed}/`);
    const outcome = await page.evaluate(() => window.demo.runGenerateTAC());
    await page.close();
    assert.equal(outcome.result, 0, JSON.stringify({ outcome, dialogs: world.dialogs() }));
    assert.equal(outcome.check.ok, true, JSON.stringify(outcome.check));
    assert.equal(outcome.check.tac, await bed.ask("tac"), "the bank decrypted the card's own TAC");
    // The browser hands the host the cardholder's language: the system's text comes in Chinese.
    assert.match(outcome.message, /^[^A-Za-z]+$/, "GetErrMsg(0) in Traditional Chinese");
  });

  add("Login and Transact on the demo page, checked by the bank", async () => {
    world.setSteps([reader, PIN, { dialog: "confirm" }, PIN]);
    const page = await driver.open(`${bank.listed}/`);
    const outcome = await page.evaluate(() => window.demo.runLoginTransact());
    await page.close();
    assert.equal(outcome.result, 0, JSON.stringify({ outcome, dialogs: world.dialogs() }));
    assert.equal(outcome.check.ok, true, JSON.stringify(outcome.check));
    assert.equal(outcome.check.tac, await bed.ask("tac"));
  });

  add("the page library: properties, status, GetErrMsg, failed HRESULT, order, release", async () => {
    world.setSteps([]);
    const page = await driver.open(`${bank.listed}/`);
    const r = await page.evaluate(async () => {
      const status = await Kolvane.status();
      const vorn = await Kolvane.create();
      const fresh = { Issuer: vorn.Issuer, ErrCode: vorn.ErrCode, FontColor: vorn.FontColor, TAC: vorn.TAC };
      vorn.FontColor = -5;
      // Made together, answered in order.
      const [message, digest] = await Promise.all([vorn.GetErrMsg(0x80110002), vorn.DigestWinSCard()]);
      const colour = vorn.FontColor;
      const badKey = await vorn.GenerateTAC("0001", "0002", "1:PCode;2:OutAcno;", "x", "822", "XYZ", true);
      const errCode = vorn.ErrCode;
      let unknown;
      await vorn.GetErrMsg("not a number").catch((e) => (unknown = { code: e.code }));
      await vorn.release();
      let after;
      await vorn.GetErrMsg(0).catch((e) => (after = e.code));
      return { status, fresh, message, digest, colour, badKey, errCode, unknown, after };
    });
    await page.close();
    assert.match(r.status.extension, /^\d+\.\d+\.\d+\.\d+$/);
    assert.equal(r.status.host, r.status.extension);
    assert.deepEqual(r.fresh, { Issuer: "00000", ErrCode: 0, FontColor: 0x66ff, TAC: "" });
    assert.equal(r.message, "建立智慧卡資源錯誤");
    assert.equal(typeof r.digest.retval, "boolean");
    assert.equal(r.colour, -5);
    assert.equal(r.badKey, 0x8011000d | 0);
    assert.equal(r.errCode, 0x8011000d | 0);
    assert.deepEqual(r.unknown, { code: "bad-arguments" });
    assert.equal(r.after, "released");
    assert.deepEqual(world.dialogs(), [], "no dialog for these calls");
  });

  add("an origin that is not listed is refused, with no dialog and whatever it claims", async () => {
    world.setSteps([reader, PIN, { dialog: "confirm" }, PIN]);
    const page = await driver.open(`${bank.unlisted}/`);
    const r = await page.evaluate(async (claimed) => {
      const codes = {};
      await Kolvane.create().catch((e) => (codes.create = e.code));
      await Kolvane.status().catch((e) => (codes.status = e.code));
      // A hand-made message that names the listed origin, and a tag-alike from another window.
      codes.forged = await new Promise((resolve) => {
        addEventListener("message", (e) => {
          if (e.data?.tag === "kolvane.vorn" && e.data.to === "page" && e.data.seq === 777)
            resolve(e.data.error?.code ?? "created");
        });
        postMessage({ tag: "kolvane.vorn", to: "extension", seq: 777, type: "create", channel: 777,
                      origin: claimed, sender: { origin: claimed, url: claimed + "/" } }, "*");
      });
      return codes;
    }, bank.listed);
    await page.close();
    assert.deepEqual(r, { create: "origin-not-allowed", status: "origin-not-allowed", forged: "origin-not-allowed" });
    assert.deepEqual(world.dialogs(), [], "no dialog was shown");
  });

  add("a listed page's forged origin field does not change what it is judged by", async () => {
    const page = await driver.open(`${bank.listed}/`);
    const code = await page.evaluate(() => new Promise((resolve) => {
      addEventListener("message", (e) => {
        if (e.data?.tag === "kolvane.vorn" && e.data.to === "page" && e.data.seq === 778)
          resolve(e.data.error?.code ?? "created");
      });
      postMessage({ tag: "kolvane.vorn", to: "extension", seq: 778, type: "create", channel: 778,
                    origin: "https://elsewhere.example" }, "*");
    }));
    await page.close();
    assert.equal(code, "created");
  });

  add("closing the tab during the PIN dialog ends the host and frees the card; a second tab works", async () => {
    // Login connects the card exclusively, then its PIN dialog stays up as for a cardholder who
    // walked away.
    world.setSteps([reader, { dialog: "pin", hold: true }]);
    const first = await driver.open(`${bank.listed}/`);
    await first.evaluate(async () => {
      const o = await (await fetch("/api/session", { method: "POST" })).json();
      window.vorn = await Kolvane.create();
      window.vorn.Login(o.wrappedKey, false);
    });
    // Asking for the card only once the dialog is up, so that the ask never takes it from Login.
    await waitFor(() => world.dialogs().some((d) => d.dialog === "pin" && d.holding), 30000,
                  "the PIN dialog is up");
    assert.notEqual(await bed.ask("exclusive 300"), "ok", "the host holds the card while the PIN dialog is up");
    const running = hosts(world);
    assert.equal(running.length, 1, "one host for the one object");
    await first.close();
    await waitFor(() => hosts(world).length === 0, 3000, "the host exits once its tab is closed");
    assert.equal(await bed.ask("exclusive 1000"), "ok", "the card is free within a second");

    world.setSteps([]);
    const second = await driver.open(`${bank.listed}/`);
    const r = await second.evaluate(async () => {
      const a = await Kolvane.create();
      await a.release();
      const b = await Kolvane.create();
      const message = await b.GetErrMsg(0x80110006);
      await b.release();
      return message;
    });
    await second.close();
    assert.equal(r, "用戶取消選擇讀卡機");
    await waitFor(() => hosts(world).length === 0, 3000, "released objects leave no host");
  });

  add("200 creates from an https page that is not listed start one host at a time and leave none", async () => {
    world.setSteps([]);
    const page = await driver.open(`${unlistedTls.url}/`);
    let together = 0;
    let sampling = true;
    const sampler = (async () => {
      while (sampling) {
        together = Math.max(together, hosts(world).length);
        await sleep(20);
      }
    })();
    const codes = await page.evaluate(async () => {
      const settled = await Promise.allSettled(Array.from({ length: 200 }, () => Kolvane.create()));
      return settled.map((s) => (s.status === "fulfilled" ? "created" : s.reason.code));
    });
    sampling = false;
    await sampler;
    await sleep(2000);
    const left = hosts(world);
    await page.close();
    assert.equal(codes.length, 200);
    assert.deepEqual([...new Set(codes)], ["origin-not-allowed"]);
    assert.deepEqual(left, [], "no host is left 2 s after the refusals");
    // One starting, and at most the one before it still on its way out.
    assert.ok(together <= 2, `${together} hosts ran at once`);
    assert.deepEqual(world.dialogs(), []);
  });

  add("a tab holds at most 8 objects: of 20 creates 8 succeed and 12 start no host", async () => {
    world.setSteps([]);
    const page = await driver.open(`${bank.listed}/`);
    await statusShown(page);
    const startsBefore = world.starts();
    const r = await page.evaluate(async () => {
      const settled = await Promise.allSettled(Array.from({ length: 20 }, () => Kolvane.create()));
      window.objects = settled.filter((s) => s.status === "fulfilled").map((s) => s.value);
      return settled.filter((s) => s.status === "rejected").map((s) => s.reason.code);
    });
    const started = world.starts() - startsBefore;
    const running = hosts(world).length;
    // A released object makes room again.
    const again = await page.evaluate(async () => {
      await window.objects.pop().release();
      window.objects.push(await Kolvane.create());
      return window.objects.length;
    });
    await page.evaluate(() => Promise.all(window.objects.map((o) => o.release())));
    await waitFor(() => hosts(world).length === 0, 3000, "released objects leave no host");
    await page.close();
    assert.deepEqual(r, Array(12).fill("too-many-objects"));
    assert.equal(started, 8, "one host for each object, none for a refusal");
    assert.equal(running, 8);
    assert.equal(again, 8);
  });

  // The frame and every frame above it must be allowed: the bank's page framed by another site
  // would have its dialogs come up over that site.
  const framings = [
    { name: "a foreign page framing the bank is refused before any host starts",
      top: foreign?.url, frame: bank.listed, create: "origin-not-allowed", noHost: true },
    { name: "a page the host does not list framing the bank is refused",
      top: bank.unlisted, frame: bank.listed, create: "origin-not-allowed" },
    { name: "an https page the host does not list framing the bank is refused",
      top: unlistedTls?.url, frame: bank.listed, create: "origin-not-allowed" },
    { name: "the bank framing its own page creates the object",
      top: bank.listed, frame: bank.listed, create: "created" },
    { name: "the bank framing a foreign page: the frame is refused",
      top: bank.listed, frame: bank.unlisted, create: "origin-not-allowed" },
  ];
  for (const f of framings) {
    add(`frames: ${f.name}`, async () => {
      world.setSteps([]);
      const startsBefore = world.starts();
      const page = await driver.open(`${f.top}/`);
      const shown = `${f.frame}/?framed`;
      await page.evaluate((src) => new Promise((resolve, reject) => {
        const frame = document.createElement("iframe");
        frame.onload = resolve;
        frame.onerror = reject;
        frame.src = src;
        document.body.append(frame);
      }), shown);
      const r = await (await page.frame(shown)).evaluate(async () => {
        const result = {};
        try {
          const vorn = await Kolvane.create();
          result.create = (await vorn.GetErrMsg(0x80110002)) ? "created" : "no message";
          await vorn.release();
        } catch (e) {
          result.create = e.code;
        }
        result.status = await Kolvane.status().then(() => "ok", (e) => e.code);
        return result;
      });
      await waitFor(() => hosts(world).length === 0, 2000, "no host is left");
      const started = world.starts() - startsBefore;
      await page.close();
      assert.deepEqual(r, { create: f.create, status: f.create === "created" ? "ok" : f.create });
      if (f.noHost) assert.equal(started, 0, "no host was started");
      assert.deepEqual(world.dialogs(), []);
    });
  }

  // Each call too large for the host (2 MiB, and over the 64 MiB a browser carries), made while
  // a Login of the same object holds its PIN dialog: posted past the page library, as any page
  // can (the content script measures), and through the library (which measures first).
  const paths = {
    "past the library": {
      prelude: `${postPastLibrary(4242)}
        const outcome = (d) => d.error?.code ?? d.value;
        const created = await post({ type: "create" });
        if (created.error) throw new Error(created.error.code);
        const call = (member, args) => post({ type: "call", member, args }).then(outcome);
        const release = () => post({ type: "release" });`,
    },
    "through the library": {
      prelude: `
        const vorn = await Kolvane.create();
        const call = (member, args) => vorn[member](...args).catch((e) => e.code);
        const release = () => vorn.release();`,
    },
  };
  for (const [path, { prelude }] of Object.entries(paths)) {
    add(`calls too large for the host, ${path}, are refused at once; a Login in its PIN dialog ends normally`, async () => {
      world.setSteps([reader, { ...PIN, hold_ms: 2500 }]);
      const page = await driver.open(`${bank.listed}/`);
      await page.evaluate(`(async () => {${prelude}
        const key = (await (await fetch("/api/session", { method: "POST" })).json()).wrappedKey;
        window.held = { call, release, login: call("Login", [key, false]) };
      })()`);
      await waitFor(() => world.dialogs().some((d) => d.dialog === "pin" && d.holding), 10000,
                    "the PIN dialog is up");
      const r = await page.evaluate(async () => {
        const MiB = 1024 * 1024;
        // What a call ended with and how long it took; "unsettled" after 5 s.
        const timed = async (promise) => {
          const started = performance.now();
          const code = await Promise.race([promise, new Promise((r) => setTimeout(() => r("unsettled"), 5000))]);
          return { code, ms: performance.now() - started };
        };
        const { call, release, login } = window.held;
        const big = [];
        for (const size of [2 * MiB, 100 * MiB]) big.push(await timed(call("GetErrMsg", ["x".repeat(size)])));
        const result = { big, login: (await timed(login)).code };
        result.after = (await timed(call("GetErrMsg", [0x80110002]))).code;
        await Promise.race([release(), new Promise((r) => setTimeout(r, 5000))]);
        return result;
      });
      await page.close();
      const said = JSON.stringify({ r, dialogs: world.dialogs() });
      for (const c of r.big) {
        assert.equal(c.code, "frame-too-large", said);
        assert.ok(c.ms < 1000, `refused within a second (${c.ms} ms): ${said}`);
      }
      assert.equal(r.login, 0, said);
      assert.equal(r.after, "建立智慧卡資源錯誤", said);
      assert.deepEqual(world.dialogs().filter((d) => d.result).map((d) => [d.dialog, d.result]),
                       [["reader", "ok"], ["pin", "ok"]]);
      await waitFor(() => hosts(world).length === 0, 3000, "the released object leaves no host");
    });
  }

  return cases;
}

// Pages without the extension or without the host.
export async function missingParts({ bank, driver, expect }) {
  const page = await driver.open(`${bank.listed}/`);
  const r = await page.evaluate(async () => {
    const started = Date.now();
    const codes = {};
    await Kolvane.create().catch((e) => (codes.create = e.code));
    await Kolvane.status().catch((e) => (codes.status = e.code));
    return { codes, ms: Date.now() - started };
  });
  await page.close();
  assert.deepEqual(r.codes, { create: expect, status: expect });
  assert.ok(r.ms < 2 * 1500, `both rejected promptly (${r.ms} ms)`);
}

// Against fake_host.mjs: a Login that takes a second, and posted after it (past the library, as
// any page can) a call whose answer has no id. Each call gets its own answer.
export async function replyWithoutId({ bank, driver }) {
  const page = await driver.open(`${bank.listed}/`);
  const r = await page.evaluate(`(async () => {${postPastLibrary(4343)}
    // A call's answer, or "unsettled" after 5 s.
    const outcome = (call) => Promise.race([call.then((d) => d.error?.code ?? d.value),
                                            new Promise((r) => setTimeout(() => r("unsettled"), 5000))]);
    const created = (await post({ type: "create" })).error?.code ?? "created";
    const login = outcome(post({ type: "call", member: "Login", args: ["00", false] }));
    const unreadable = outcome(post({ type: "call", member: "GetErrMsg", args: ["unreadable"] }));
    const result = { created, login: await login, unreadable: await unreadable };
    result.after = await outcome(post({ type: "call", member: "GetErrMsg", args: [1] }));
    await outcome(post({ type: "release" }));
    return result;
  })()`);
  await page.close();
  assert.equal(r.created, "created", JSON.stringify(r));
  assert.equal(r.login, 0, JSON.stringify(r));
  assert.equal(r.unreadable, "malformed-json", JSON.stringify(r));
  assert.match(String(r.after), /^answer to \d+$/, JSON.stringify(r));
}
