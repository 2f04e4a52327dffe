// The bank's server in Node, from the installed package: opens each result given as JSON on the
// command line and hands it to a replay guard, printing what it got or the reason it refused.
import { KolvaneServerError, ReplayGuard, openResult } from "kolvane/server";

const guard = new ReplayGuard();
const { results, sessionKey, masterKey } = JSON.parse(process.argv[2]);
const lines = results.map((result) => {
  try {
    const opened = openResult(result, sessionKey, masterKey);
    guard.accept(opened.serial);
    return opened;
  } catch (e) {
    if (!(e instanceof KolvaneServerError)) throw e;
    return { refused: e.reason };
  }
});
console.log(JSON.stringify(lines));
