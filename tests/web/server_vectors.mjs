// The shared session vectors as the server side reads them: each wrapped key with its session
// key, and each pair of CBC and ECB encryptions of one plaintext as a result to open.
import { readFileSync } from "node:fs";

export function serverVectors(path) {
  const wraps = [];
  const opens = [];
  let master = null;
  let session = null;
  const cbc = new Map(); // plaintext -> CBC ciphertext under the current session key
  readFileSync(path, "utf8").split("\n").forEach((line, index) => {
    const [kind, a, b, c] = line.trim().split(/\s+/);
    const where = `${path}:${index + 1}`;
    if (kind === "master") master = a;
    else if (kind === "check" && c) {
      session = c;
      cbc.clear();
      wraps.push({ where, master, session, wrapped: a });
    } else if (kind === "encrypt" && a === "cbc-master-iv") cbc.set(b, c);
    else if (kind === "encrypt" && a === "ecb" && cbc.has(b))
      opens.push({ where, master, session, plain: b === "-" ? "" : b, cbc: cbc.get(b), ecb: c });
  });
  return { wraps, opens };
}
