// vpcd's side of the link, for a card program under test: listens on 127.0.0.1, asks the card
// that connects for its ATR, then sends each APDU given (hex) and prints what came back, hex, one
// line each ("atr HEX", then "HEX" per APDU). Prints "port N" first, once it listens.
//   node vpcd_reader.mjs APDU...
import { createServer } from "node:net";

const apdus = process.argv.slice(2).map((hex) => Buffer.from(hex, "hex"));
const frame = (payload) => Buffer.concat([Buffer.from([payload.length >> 8, payload.length & 255]), payload]);
const server = createServer((socket) => {
  let pending = Buffer.alloc(0);
  const answers = [];
  const ask = () => {
    if (answers.length === 0) socket.write(frame(Buffer.from([4]))); // ATR
    else if (answers.length <= apdus.length) socket.write(frame(apdus[answers.length - 1]));
    else {
      socket.end();
      server.close();
    }
  };
  socket.on("data", (chunk) => {
    pending = Buffer.concat([pending, chunk]);
    while (pending.length >= 2 && pending.length >= 2 + pending.readUInt16BE(0)) {
      const payload = pending.subarray(2, 2 + pending.readUInt16BE(0));
      pending = pending.subarray(2 + payload.length);
      console.log(`${answers.length === 0 ? "atr " : ""}${payload.toString("hex").toUpperCase()}`);
      answers.push(payload);
      ask();
    }
  });
  socket.write(frame(Buffer.from([1]))); // power on: no answer
  ask();
});
server.listen(0, "127.0.0.1", () => console.log(`port ${server.address().port}`));
setTimeout(() => {
  console.log("timeout");
  process.exit(1);
}, 10000).unref();
