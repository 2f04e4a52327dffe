// A bank's page as its developer writes it against the installed package: every member of the
// object, the result codes and the library's errors, with the types the package declares.
import DefaultKolvane, {
  Kolvane, type KolvaneError, type ResultCodeName, type ResultCodeRow, type Vorn,
} from "kolvane";

// Each member of Vorn is used below; a member added to the library and not here fails the check.
const used = [
  "GenerateTAC", "Issuer", "Comment", "OutAxno", "TrancNo", "TAC", "TACMAC", "PCode", "ErrCode",
  "GetErrMsg", "FontColor", "setFontColor", "DigestWinSCard", "Login", "Transact", "release",
] as const satisfies readonly (keyof Vorn)[];
const everyMemberUsed: [Exclude<keyof Vorn, (typeof used)[number]>] extends [never] ? true : never =
  true;

interface Order { wrappedKey: string; pcode1: string; pcode2: string; genTac: string;
                  confirm: string; toBank: string }

function results(vorn: Vorn): Record<string, string | number> {
  return {
    Issuer: vorn.Issuer, Comment: vorn.Comment, OutAxno: vorn.OutAxno, PCode: vorn.PCode,
    TrancNo: vorn.TrancNo, TAC: vorn.TAC, TACMAC: vorn.TACMAC, ErrCode: vorn.ErrCode,
  };
}

export async function pay(order: Order): Promise<Record<string, string | number> | string> {
  const status: { extension: string; host: string } = await Kolvane.status();
  console.log(status.extension, status.host, DefaultKolvane === Kolvane);
  const vorn: Vorn = await Kolvane.create();
  try {
    vorn.FontColor = 0x000066ff;
    await vorn.setFontColor(vorn.FontColor);
    const digest: { value: string | null; retval: boolean } = await vorn.DigestWinSCard();
    if (!digest.retval) return "digest";
    let rc: number = await vorn.GenerateTAC(order.pcode1, order.pcode2, order.genTac,
                                            order.confirm, order.toBank, order.wrappedKey, true);
    if (rc === Kolvane.ResultCode.RC_OK) return results(vorn);
    rc = await vorn.Login(order.wrappedKey, false);
    if (rc === 0)
      rc = await vorn.Transact(order.pcode1, order.pcode2, order.genTac, order.confirm,
                               order.toBank, order.wrappedKey, false);
    if (Kolvane.isCancel(rc)) return "cancelled";
    const row: ResultCodeRow = Kolvane.describe(rc);
    const name: ResultCodeName | "" = row.name;
    if (rc === Kolvane.ResultCode.RC_SESSION_KEY_LENGTH) console.log(`${row}`, name, row.hex);
    return await vorn.GetErrMsg(rc);
  } catch (e) {
    const error = e as KolvaneError;
    return `${error.code} ${Kolvane.errorCodes[error.code]} ${error.number ?? ""}`;
  } finally {
    await vorn.release();
  }
}

// The types hold a page to the members' shapes.
export async function misuse(vorn: Vorn): Promise<void> {
  // @ts-expect-error the session key is text
  await vorn.Login(0x1234, true);
  // @ts-expect-error bCheckCard is a boolean
  await vorn.GenerateTAC("0001", "0002", "1:PCode;2:OutAcno;", "金額:TAC3:N;", "822", "", "1");
  // @ts-expect-error the results are read-only
  vorn.TAC = "";
  // @ts-expect-error no such result code
  console.log(Kolvane.ResultCode.RC_NO_SUCH_CODE);
  // @ts-expect-error an operation's value is its result code
  const text: string = await vorn.Login("", false);
  console.log(text, everyMemberUsed);
}
