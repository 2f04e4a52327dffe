// The page library as a bank installs it: `npm pack` of web/, installed from the tarball into a
// scratch project without network, its pages type-checked by the pinned TypeScript under each
// module resolution a bank's build may use, and its server side run in Node.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { cpSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

import { serverVectors } from "./server_vectors.mjs";

const source = fileURLToPath(new URL("../..", import.meta.url));
const web = join(source, "web");
const scratch = process.env.KOLVANE_SCRATCH_DIR;
const tsc = join(source, "node_modules/typescript/bin/tsc");
const project = join(scratch, "bank");
const pack = join(scratch, "pack");
rmSync(scratch, { recursive: true, force: true });
mkdirSync(pack, { recursive: true });
mkdirSync(project);
// npm's cache, its configuration and the home it sees are the scratch folder's, never the
// machine's; --offline keeps it off the network.
const home = join(scratch, "home");
mkdirSync(home);
writeFileSync(join(home, "user.npmrc"), "");
writeFileSync(join(home, "global.npmrc"), "");
const npmEnv = {
  ...process.env,
  HOME: home,
  npm_config_cache: join(scratch, "npm-cache"),
  npm_config_userconfig: join(home, "user.npmrc"),
  npm_config_globalconfig: join(home, "global.npmrc"),
  npm_config_update_notifier: "false",
};
const npm = (args, cwd) =>
  execFileSync(process.env.KOLVANE_NPM ?? "npm", args, { cwd, env: npmEnv, encoding: "utf8" });

const manifest = JSON.parse(readFileSync(join(web, "package.json"), "utf8"));
const [packed] = JSON.parse(npm(["pack", "--json", "--pack-destination", pack], web));
const tarball = join(pack, packed.filename);
cpSync(fileURLToPath(new URL("bank_project", import.meta.url)), project, { recursive: true });
writeFileSync(join(project, "package.json"),
              JSON.stringify({ name: "bank-page", private: true, type: "module" }));
npm(["install", "--offline", "--no-audit", "--no-fund", tarball], project);

test("the tarball holds the library, its types and the server side, and nothing else", () => {
  const files = packed.files.map((f) => f.path).sort();
  assert.deepEqual(files, [...manifest.files, "package.json"].sort());
  for (const [entry, target] of Object.entries(manifest.exports)) {
    for (const file of typeof target === "string" ? [target] : Object.values(target))
      assert.ok(files.includes(file.replace(/^\.\//, "")), `${entry}: ${file} is not packed`);
  }
  assert.equal(manifest.dependencies, undefined, "no runtime dependencies");
  assert.equal(manifest.peerDependencies, undefined, "no runtime dependencies");
  // Only the package itself came into the bank's project.
  assert.deepEqual(readdirSync(join(project, "node_modules")).filter((n) => !n.startsWith(".")),
                   ["kolvane"]);
});

test("the package's licence names the copyright file's terms", () => {
  const copyright = readFileSync(join(source, "packaging/copyright"), "utf8");
  // A licence named by several stanzas (the files' and its own text's) counts once.
  const terms = [...new Set([...copyright.matchAll(/^License: (\S+)/gm)].map((m) => m[1]))];
  assert.ok(terms.length > 0, "packaging/copyright names no licence");
  // npm's word for terms that grant no rights to others is UNLICENSED.
  const expected = terms.map((t) => (t === "proprietary" ? "UNLICENSED" : t)).join(" AND ");
  assert.equal(manifest.license, expected);
});

// A bank's build may resolve the package as a bundler does or as Node does.
const resolutions = {
  bundler: { module: "esnext", moduleResolution: "bundler" },
  node16: { module: "node16", moduleResolution: "node16" },
  nodenext: { module: "nodenext", moduleResolution: "nodenext" },
};
for (const [name, options] of Object.entries(resolutions)) {
  test(`the pages type-check against the installed package under ${name} resolution`, () => {
    const config = join(project, `tsconfig.${name}.json`);
    writeFileSync(config, JSON.stringify({
      compilerOptions: {
        ...options, target: "es2022", lib: ["es2022", "dom"], types: [], strict: true,
        noEmit: true, skipLibCheck: false, noUnusedLocals: true,
      },
      files: ["page.ts", "global-page.ts", "bank-server.ts"],
    }));
    let output = "";
    try {
      output = execFileSync(process.execPath, [tsc, "-p", config, "--listFiles"],
                            { cwd: project, encoding: "utf8" });
    } catch (e) {
      assert.fail(`tsc under ${name}:\n${e.stdout}${e.stderr}`);
    }
    // The declarations came from the installed package, each entry point its own.
    const installed = join(project, "node_modules/kolvane");
    for (const file of ["kolvane.d.mts", "kolvane.d.ts", "server/kolvane-server.d.mts"])
      assert.ok(output.includes(join(installed, file)), `${file} not used under ${name}`);
  });
}

test("the installed server side opens real results in Node and refuses a replay", () => {
  const { opens } = serverVectors(join(source, "tests/security/session_vectors.txt"));
  const v = opens.find((o) => o.plain.length === 16);
  assert.ok(v, "the vectors hold a result of a 8-byte serial and TAC");
  const result = { TrancNo: v.cbc, TAC: v.cbc, TACMAC: v.ecb };
  const broken = { ...result, TACMAC: v.ecb.replace(/^./, (c) => (c === "0" ? "1" : "0")) };
  const out = execFileSync(process.execPath, [join(project, "open-result.mjs"), JSON.stringify({
    results: [result, result, broken], sessionKey: v.session, masterKey: v.master,
  })], { cwd: project, encoding: "utf8" });
  const lines = JSON.parse(out);
  assert.deepEqual(lines[0], { serial: v.plain, tac: v.plain });
  assert.deepEqual(lines[1], { refused: "replayed" });
  // TACMAC of another TAC: the two TACs disagree.
  assert.deepEqual(lines[2], { refused: "tac-mismatch" });
});

test("a session key the installed server side makes is one the component unwraps", (t) => {
  const cli = process.env.KOLVANE_CLI;
  if (!cli) return t.skip("KOLVANE_CLI names no kolvane");
  const master = "0123456789ABCDEFFEDCBA9876543210";
  const made = JSON.parse(execFileSync(process.execPath, [join(project, "make-session-key.mjs"), master],
                                       { cwd: project, encoding: "utf8" }));
  assert.equal(execFileSync(cli, ["key", "wrap", "--master", master, made.sessionKey], { encoding: "utf8" }).trim(),
               made.wrappedKey);
  assert.equal(execFileSync(cli, ["key", "check", "--master", master, made.wrappedKey], { encoding: "utf8" }).trim(),
               "0x00000000");
});
