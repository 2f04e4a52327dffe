// A native host that plays kolvane-host only as far as one fault needs: it answers a GetErrMsg
// whose argument is "unreadable" as kolvane-host answers a frame it cannot read (an error with a
// null id), and takes a second over each Login. The one fault the real host never shows the
// extension, since the extension sends only what it can read.
import { stdin, stdout } from "node:process";

const LOGIN_MS = 1000;

function send(reply) {
  const body = Buffer.from(JSON.stringify(reply));
  const length = Buffer.alloc(4);
  length.writeUInt32LE(body.length);
  stdout.write(Buffer.concat([length, body]));
}

function answer({ id, call, args }) {
  if (call === "create") return send({ id, object: 1 });
  if (call === "release") return send({ id });
  if (call === "version") return send({ id, version: "0" });
  if (call === "Login") return setTimeout(() => send({ id, hresult: 0, value: 0, properties: {} }), LOGIN_MS);
  if (args?.[0] === "unreadable") return send({ id: null, error: { code: "malformed-json", message: "not a JSON text" } });
  send({ id, hresult: 0, value: `answer to ${id}` });
}

let buffered = Buffer.alloc(0);
stdin.on("data", (chunk) => {
  buffered = Buffer.concat([buffered, chunk]);
  while (buffered.length >= 4 && buffered.length >= 4 + buffered.readUInt32LE(0)) {
    const length = buffered.readUInt32LE(0);
    answer(JSON.parse(buffered.subarray(4, 4 + length).toString("utf8")));
    buffered = buffered.subarray(4 + length);
  }
});
stdin.on("end", () => process.exit(0));
