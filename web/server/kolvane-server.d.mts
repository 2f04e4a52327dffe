// Types of Kolvane's server side for Node (kolvane-server.mjs).

/** Why a call failed: KolvaneServerError's `reason`. */
export type KolvaneServerReason =
  | "malformed-input" | "does-not-decrypt" | "tac-mismatch" | "replayed" | "guard-full";

/** Each reason's meaning. */
export declare const reasons: Readonly<Record<KolvaneServerReason, string>>;

export declare class KolvaneServerError extends Error {
  readonly reason: KolvaneServerReason;
}

/** A fresh 16-byte session key and its wrapped form (upper-case hex, 32 and 48 digits). Keep
 *  sessionKey on the server, with the transaction; give the page only wrappedKey. Throws
 *  "malformed-input" unless masterKey is 32 hex digits. */
export declare function makeSessionKey(masterKey: string): { sessionKey: string; wrappedKey: string };

/** sessionKey wrapped under masterKey (two-key triple DES, CBC, zero IV, PKCS#5): 48 hex digits. */
export declare function wrapSessionKey(sessionKey: string, masterKey: string): string;

/** What a page hands back after GenerateTAC or Transact. */
export interface EncryptedResult {
  TrancNo: string;
  TAC: string;
  TACMAC: string;
}

/** The card's serial and TAC (upper-case hex of the card's bytes) from an encrypted result.
 *  Throws "malformed-input" (not hex in whole 8-byte blocks, keys not 32 hex digits),
 *  "does-not-decrypt" (another session key) or "tac-mismatch" (TAC and TACMAC differ). */
export declare function openResult(result: EncryptedResult, sessionKey: string,
                                   masterKey: string): { serial: string; tac: string };

/** Where a ReplayGuard keeps the serials it has seen: a Set, or a store of the bank's own. */
export interface SeenSerials {
  has(entry: string): boolean;
  add(entry: string): unknown;
  readonly size?: number;
}

/** Refuses a serial it has seen before ("replayed"); with `scope` (the card's account, say)
 *  serials are told apart per scope. Past `capacity` serials it refuses ("guard-full"). */
export declare class ReplayGuard {
  constructor(options?: { seen?: SeenSerials; capacity?: number });
  accept(serial: string, scope?: string): void;
}
