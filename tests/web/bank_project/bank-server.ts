// The bank's server side in Node: a session key per transaction, the page's result opened and
// held against replays.
import {
  KolvaneServerError, ReplayGuard, makeSessionKey, openResult, reasons, type EncryptedResult,
  type KolvaneServerReason,
} from "kolvane/server";

const guard = new ReplayGuard({ seen: new Set<string>(), capacity: 1000 });

export function order(masterKey: string): string {
  const { sessionKey, wrappedKey } = makeSessionKey(masterKey);
  console.log(sessionKey.length);
  return wrappedKey;
}

export function check(result: EncryptedResult, sessionKey: string, masterKey: string,
                      account: string): { serial: string; tac: string } | KolvaneServerReason {
  try {
    const opened = openResult(result, sessionKey, masterKey);
    guard.accept(opened.serial, account);
    return opened;
  } catch (e) {
    if (e instanceof KolvaneServerError) return `${e.reason}` in reasons ? e.reason : "malformed-input";
    throw e;
  }
}

// @ts-expect-error a result needs all three texts
openResult({ TrancNo: "", TAC: "" }, "", "");
