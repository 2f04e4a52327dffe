// Types of the Kolvane page library (kolvane.js as the global Kolvane, kolvane.mjs as a module).

export type KolvaneErrorCode =
  | "extension-missing" | "host-missing" | "host-exited" | "origin-not-allowed"
  | "settings-invalid" | "released" | "hresult" | "busy" | "too-many-objects"
  | "malformed-json" | "bad-request" | "frame-too-large" | "unknown-call"
  | "unknown-member" | "unknown-object" | "bad-arguments";

/** What every rejected promise of the library holds. */
export interface KolvaneError extends Error {
  code: KolvaneErrorCode;
  /** With code "hresult": the member's HRESULT as a signed 32-bit value. */
  number?: number;
}

/** The component object: the IVorn members under their own names. */
export interface Vorn {
  // <generated from src/com/kolvane.idl.in: do not edit>
  GenerateTAC(bsPCode1: string, bsPCode2: string, bsGenTAC: string, bsUserConirmData: string,
              bsToBankNo: string, bsSessionKey: string, bCheckCard: boolean): Promise<number>;
  readonly Issuer: string;
  readonly Comment: string;
  readonly OutAxno: string;
  readonly TrancNo: string;
  readonly TAC: string;
  readonly TACMAC: string;
  readonly PCode: string;
  readonly ErrCode: number;
  GetErrMsg(ErrCode: number): Promise<string>;
  FontColor: number;
  setFontColor(newVal: number): Promise<void>;
  DigestWinSCard(): Promise<{ value: string | null; retval: boolean }>;
  Login(bsSessionKey: string, bCheckCard: boolean): Promise<number>;
  Transact(bsPCode1: string, bsPCode2: string, bsGenTAC: string, bsUserConirmData: string,
           bsToBankNo: string, bsSessionKey: string, bCheckCard: boolean): Promise<number>;
  // </generated>
  /** Ends the object; later calls reject with code "released". */
  release(): Promise<void>;
}

export interface KolvaneApi {
  readonly errorCodes: Readonly<Record<KolvaneErrorCode, string>>;
  create(): Promise<Vorn>;
  status(): Promise<{ extension: string; host: string }>;
}

export declare const Kolvane: KolvaneApi;
export default Kolvane;

declare global {
  // eslint-disable-next-line no-var
  var Kolvane: KolvaneApi;
}
